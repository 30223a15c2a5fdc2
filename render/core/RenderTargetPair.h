#pragma once

#include "render/device/HandlePool.h"
#include "render/effects/ResourceRegistryEntry.h"

#include <cstdint>

/// A colour target and the depth surface drawn with it, registered under its key (render-target
/// pair category) so that views can name where they draw. Both textures are texture pool handles.
struct RenderTargetPair : public RegistryEntry
{
    explicit RenderTargetPair(uint64_t key) : RegistryEntry(uint32_t(key), uint32_t(key >> 32)) {}

    PoolHandle m_colour = kNoHandle;
    PoolHandle m_depth = kNoHandle;
};
