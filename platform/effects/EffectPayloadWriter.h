#pragma once

#include "platform/effects/EffectPayload.h"
#include "platform/graphics/DeviceEffect.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// One parameter to write. Values are given as the reader hands them back: 4 bytes per
/// component, matrices row-major, arrays packed.
struct EffectParameterSpec
{
    std::string m_name;
    EParameterClass m_class = EParameterClass_Scalar;
    EParameterType m_type = EParameterType_Float;
    uint8_t m_rows = 1;
    uint8_t m_columns = 1;
    uint16_t m_elements = 0;
    uint8_t m_textureUnit = EffectPayloadFormat::kNoTextureUnit;
    std::vector<uint8_t> m_defaultValue;   ///< empty: no stored default (zeros)
    bool m_hasSamplerOverride = false;
    EffectSamplerOverride m_samplerOverride;
};

/// Builds QFX payloads (the layout is drawn in EffectPayload.h). Used by the effect archive
/// packer and by tests that need an effect. The writer lays the sections out in the order
/// header, parameters, techniques, defaults, strings; it checks nothing, so that tests can also
/// write payloads the reader must refuse.
class EffectPayloadWriter
{
public:
    /// Adds a parameter; answers its index.
    uint32_t AddParameter(const EffectParameterSpec& spec);

    // Shorthands for the common kinds (single values, with a default).
    uint32_t AddBool(std::string_view name, bool value);
    uint32_t AddFloat(std::string_view name, float value);
    uint32_t AddVector(std::string_view name, std::span<const float, 4> value);
    /// A 4 x 4 float matrix (class MatrixRows), `value` row-major.
    uint32_t AddMatrix(std::string_view name, std::span<const float, 16> value);
    /// An array of `elements` 4 x 4 matrices without a stored default.
    uint32_t AddMatrixArray(std::string_view name, uint16_t elements);
    /// A texture or sampler parameter (`type` Texture2D, TextureCube, Sampler2D or SamplerCube)
    /// bound to `unit`.
    uint32_t AddTexture(std::string_view name, EParameterType type, uint8_t unit);

    /// Adds a one-pass technique; `requiredFeatures` are EEffectFeature bits.
    void AddTechnique(std::string_view name, std::string_view vertexSource, std::string_view fragmentSource,
                      uint16_t requiredFeatures = 0);

    /// Deflates the string table (flag bit 0). Only takes effect when EffectPayload::CanInflate().
    void SetDeflated(bool deflated) { m_deflated = deflated; }

    /// The payload bytes.
    std::vector<uint8_t> Write() const;

    const std::vector<EffectParameterSpec>& GetParameters() const { return m_parameters; }

private:
    struct TechniqueSpec
    {
        std::string m_name;
        std::string m_vertexSource;
        std::string m_fragmentSource;
        uint16_t m_requiredFeatures = 0;
    };

    std::vector<EffectParameterSpec> m_parameters;
    std::vector<TechniqueSpec> m_techniques;
    bool m_deflated = false;
};
