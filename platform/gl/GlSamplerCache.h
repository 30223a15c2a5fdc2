#pragma once

#include "platform/gl/GlRenderStateShadow.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>

/// OpenGL sampler objects, one per distinct set of sampler states, made at first use and kept
/// for the device's life (the game uses a handful of combinations).
class GlSamplerCache
{
public:
    GlSamplerCache() = default;
    ~GlSamplerCache();
    GlSamplerCache(const GlSamplerCache&) = delete;
    GlSamplerCache& operator=(const GlSamplerCache&) = delete;

    /// The sampler object for sampler `sampler`'s states in the shadow.
    uint32_t Get(const GlRenderStateShadow& shadow, uint32_t sampler);
    /// Deletes every sampler object (the context is about to go).
    void Clear();
    size_t GetCount() const { return m_samplers.size(); }

private:
    using Key = std::array<uint32_t, 9>;
    std::map<Key, uint32_t> m_samplers;
};
