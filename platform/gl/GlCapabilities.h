#pragma once

#include <cstdint>
#include <string>

/// What an OpenGL context offers, as far as the backend depends on it.
struct GlCapabilities
{
    uint32_t m_version = 0;          ///< major * 10 + minor
    bool m_clipControl = false;      ///< ARB_clip_control (or 4.5): Direct3D's depth range and origin
    bool m_s3tc = false;             ///< EXT_texture_compression_s3tc: DXT textures sampled natively
    bool m_internalFormatQuery = false;   ///< ARB_internalformat_query: exact multisample counts
    uint32_t m_maxTextureSize = 0;   ///< texels
    uint32_t m_maxSamples = 0;       ///< multisampling of colour renderbuffers
    std::string m_renderer;
    std::string m_vendor;
    std::string m_versionText;
};

/// The features of the context the backend may use. Tests turn features off to draw through
/// the fallbacks a driver without them gets.
struct GlBackendOptions
{
    bool m_useClipControl = true;
    bool m_useS3tc = true;
};

/// The version a device needs.
inline constexpr uint32_t kGlRequiredVersion = 33;
