#pragma once

#include <cstdint>

struct RenderTargetPair;
struct TextureReference;

/// What CreateTextureObject is given: the target's size and format and the keys under which its
/// colour and depth textures are registered.
struct TextureObjectDescriptor
{
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint8_t m_unused = 0;
    uint8_t m_format = 0;
    uint32_t m_colourKey = 0;
    uint32_t m_depthKey = 0;
};

/// A render target the views can draw into: the registry keys of its render-target pair and of
/// its colour and depth textures. The back buffer is one too. An object made by
/// Renderer::CreateTextureObject also holds the registry entries it made, which its destruction
/// removes and frees.
struct TextureObject
{
    uint64_t m_targetKey = 0;
    uint64_t m_colourKey = 0;
    uint64_t m_depthKey = 0;
    RenderTargetPair* m_pair = nullptr;
    TextureReference* m_colourReference = nullptr;
    TextureReference* m_depthReference = nullptr;
};

/// One view as Renderer::CollectViewStatistics lists it: its viewport as fractions of its target.
struct ViewStatistics
{
    float m_originX = 0.0f;
    float m_originY = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
    class RenderView* m_view = nullptr;
};
