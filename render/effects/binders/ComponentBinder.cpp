/*
 * Carries values from the binders into the effect they are bound to. A derived binder stores
 * m_effect in BindParameters and only then calls Lookup, which asks that effect for its handles.
 * The setters later write through those handles into the same m_effect, so handles and effect must
 * be replaced together.
 */
#include "render/effects/binders/ComponentBinder.h"

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

namespace
{
/// A shader bool is one 32-bit word.
constexpr uint32_t kShaderTrue = 1;
constexpr uint32_t kShaderFalse = 0;
} // namespace

EffectHandle ComponentBinder::Lookup(std::string_view name) const
{
    return m_effect != nullptr ? m_effect->GetParameterByName(name) : EffectHandle{};
}

void ComponentBinder::SetFloat(EffectHandle handle, float value) const
{
    if (handle.IsValid() && m_effect != nullptr)
        m_effect->SetValue(handle, &value, sizeof(value));
}

void ComponentBinder::SetBool(EffectHandle handle, bool value) const
{
    if (handle.IsValid() && m_effect != nullptr)
    {
        // The effect is given an address and a size, so the bool is widened to a whole word first.
        const uint32_t word = value ? kShaderTrue : kShaderFalse;
        m_effect->SetValue(handle, &word, sizeof(word));
    }
}

void ComponentBinder::SetVector(EffectHandle handle, const Vector4& value) const
{
    if (handle.IsValid() && m_effect != nullptr)
        m_effect->SetValue(handle, &value, sizeof(value));
}

void ComponentBinder::SetMatrixTransposed(EffectHandle handle, const Matrix44& matrix) const
{
    if (handle.IsValid() && m_effect != nullptr)
    {
        // The transpose needs a named local, because its address is handed to the effect.
        const Matrix44 transposed = matrix.Transposed();
        m_effect->SetValue(handle, &transposed, sizeof(transposed));
    }
}

void ComponentBinder::SetMatrix(EffectHandle handle, const Matrix44& matrix) const
{
    if (handle.IsValid() && m_effect != nullptr)
        m_effect->SetValue(handle, &matrix, sizeof(matrix));
}

void ComponentBinder::SetTexture(EffectHandle handle, DeviceTexture* texture) const
{
    // A null texture is passed on and not skipped; only the handle and the effect are checked.
    if (handle.IsValid() && m_effect != nullptr)
        m_effect->SetTexture(handle, texture);
}
