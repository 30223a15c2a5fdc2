#pragma once

#include "render/effects/ResourceRegistryEntry.h"

#include <cstdint>

class GpuTexture;

/// A texture of a model (or a shared texture) registered under a unique key, which pass
/// parameters and materials name.
struct TextureReference : public RegistryEntry
{
    TextureReference(uint64_t key, GpuTexture* texture)
        : RegistryEntry(uint32_t(key), uint32_t(key >> 32)), m_texture(texture)
    {
    }

    GpuTexture* m_texture = nullptr;
};
