#pragma once

// Every graphics enumeration in one include: render, sampler and stage states, formats, pools,
// usages, locks, primitive and declaration codes, clears and queries.
#include "platform/graphics/GraphicsDrawTypes.h"
#include "platform/graphics/GraphicsFormats.h"
#include "platform/graphics/GraphicsRenderStates.h"
#include "platform/graphics/GraphicsSamplerStates.h"
