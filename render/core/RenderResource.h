#pragma once

// The renderer's render resources are the spoolable render resources.
#include "render/resources/SpoolableRenderResource.h"
