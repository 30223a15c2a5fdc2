#pragma once

// Every graphics enumeration in one include: render, sampler and stage states, formats, pools,
// usages, locks, primitive and declaration codes, clears and queries.
#include "platform/GraphicsDrawTypes.h"
#include "platform/GraphicsFormats.h"
#include "platform/GraphicsRenderStates.h"
#include "platform/GraphicsSamplerStates.h"
