#pragma once

#include "platform/graphics/DeviceEffect.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// One parameter declared by an effect source: what the effect's parameter table describes.
struct EffectSourceParameter
{
    static constexpr uint8_t kNoUnit = 0xFF;

    std::string m_name;
    EParameterClass m_class = EParameterClass_Scalar;
    EParameterType m_type = EParameterType_Void;
    uint8_t m_rows = 0;
    uint8_t m_columns = 0;
    uint16_t m_elements = 0;         ///< array length; 0 for a single value
    uint8_t m_unit = kNoUnit;        ///< texture unit of texture and sampler parameters
    /// Initial value, rows x columns numbers row by row (bools as 0 or 1); empty means zeros.
    std::vector<float> m_defaults;
    uint32_t m_line = 0;             ///< where it is declared, for messages

    bool IsTexture() const { return m_class == EParameterClass_Object; }
};

/// One pass: the GLSL of its two stages, without comments or blank lines.
struct EffectSourcePass
{
    std::string m_name;
    std::string m_vertex;
    std::string m_fragment;
};

/// One technique: its name ("t_2x" ...) and passes in order.
struct EffectSourceTechnique
{
    std::string m_name;
    std::vector<EffectSourcePass> m_passes;
};

/// One variant of an effect source, read after preprocessing with the variant's defines.
struct EffectSource
{
    std::vector<EffectSourceParameter> m_parameters;
    std::vector<EffectSourceTechnique> m_techniques;

    /// The parameter of that name, or null.
    const EffectSourceParameter* FindParameter(std::string_view name) const;
};
