/*
 * Turns the raw sampler states held in a GlRenderStateShadow into OpenGL sampler objects, kept in
 * a map from state values to object name. Get creates an object only when its combination is not
 * there yet, so samplers with equal states share one. Creating and deleting both need the context
 * current.
 */
#include "platform/gl/GlSamplerCache.h"

#include "platform/gl/GlStateTables.h"

#include <epoxy/gl.h>

#include <bit>

namespace
{
constexpr float kColourScale = 1.0f / 255.0f;
}

GlSamplerCache::~GlSamplerCache()
{
    // Makes no OpenGL call once Clear has emptied the map, so a cleared cache may outlive the
    // context.
    Clear();
}

void GlSamplerCache::Clear()
{
    for (const auto& [key, name] : m_samplers)
    {
        glDeleteSamplers(1, &name);
    }
    m_samplers.clear();
}

uint32_t GlSamplerCache::Get(const GlRenderStateShadow& shadow, uint32_t sampler)
{
    // The order fixes the indices used below. A state applied to the object but left out of the
    // key would let differing samplers share it.
    const Key key = {
        shadow.GetSamplerState(sampler, ESamplerState_AddressU),
        shadow.GetSamplerState(sampler, ESamplerState_AddressV),
        shadow.GetSamplerState(sampler, ESamplerState_AddressW),
        shadow.GetSamplerState(sampler, ESamplerState_MagFilter),
        shadow.GetSamplerState(sampler, ESamplerState_MinFilter),
        shadow.GetSamplerState(sampler, ESamplerState_MipFilter),
        shadow.GetSamplerState(sampler, ESamplerState_MipMapLodBias),
        shadow.GetSamplerState(sampler, ESamplerState_MaxMipLevel),
        shadow.GetSamplerState(sampler, ESamplerState_BorderColour),
    };
    const auto found = m_samplers.find(key);
    if (found != m_samplers.end())
    {
        return found->second;
    }
    GLuint name = 0;
    glGenSamplers(1, &name);
    glSamplerParameteri(name, GL_TEXTURE_WRAP_S, GLint(GlTextureWrap(key[0])));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_T, GLint(GlTextureWrap(key[1])));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_R, GLint(GlTextureWrap(key[2])));
    glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, GLint(GlMagFilter(key[3])));
    glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, GLint(GlMinFilter(key[4], key[5])));
    // The state carries a float's bits: 0x3F800000 is a bias of 1.0, where a numeric conversion
    // would give over a billion.
    glSamplerParameterf(name, GL_TEXTURE_LOD_BIAS, std::bit_cast<float>(key[6]));
    // The most detailed level a draw may use.
    glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, float(key[7]));
    // Alpha is the top byte, then red, green and blue: 0x80FF0000 becomes (1, 0, 0, 0.502).
    const uint32_t border = key[8];
    const GLfloat borderColour[4] = {float((border >> 16) & 0xFF) * kColourScale,
                                     float((border >> 8) & 0xFF) * kColourScale, float(border & 0xFF) * kColourScale,
                                     float(border >> 24) * kColourScale};
    glSamplerParameterfv(name, GL_TEXTURE_BORDER_COLOR, borderColour);
    m_samplers.emplace(key, name);
    return name;
}
