#pragma once

#include "platform/graphics/DeviceObject.h"
#include "platform/graphics/DeviceTexture.h"
#include "platform/graphics/GraphicsResult.h"

#include <cstdint>
#include <string_view>

// Compiled effects: shader programs with named parameters, techniques chosen by shader level,
// and passes. The backends make them from the effect payload of EffectPayload.h.

/// The class of an effect parameter, in the numbers the effect registry compares.
enum EParameterClass : uint32_t
{
    EParameterClass_Scalar = 0,
    EParameterClass_Vector = 1,
    EParameterClass_MatrixRows = 2,
    EParameterClass_MatrixColumns = 3,
    EParameterClass_Object = 4,
    EParameterClass_Struct = 5,
};

/// The type of an effect parameter; Texture to SamplerCube are the texture and sampler types.
enum EParameterType : uint32_t
{
    EParameterType_Void = 0,
    EParameterType_Bool = 1,
    EParameterType_Int = 2,
    EParameterType_Float = 3,
    EParameterType_String = 4,
    EParameterType_Texture = 5,
    EParameterType_Texture1D = 6,
    EParameterType_Texture2D = 7,
    EParameterType_Texture3D = 8,
    EParameterType_TextureCube = 9,
    EParameterType_Sampler = 10,
    EParameterType_Sampler1D = 11,
    EParameterType_Sampler2D = 12,
    EParameterType_Sampler3D = 13,
    EParameterType_SamplerCube = 14,
};

/// Names a parameter or a technique of one effect; the zero handle names nothing.
struct EffectHandle
{
    uint32_t m_value = 0;

    bool IsValid() const { return m_value != 0; }
    friend bool operator==(EffectHandle, EffectHandle) = default;
};

/// What an effect parameter is.
struct EffectParameterDesc
{
    std::string_view m_name;    ///< valid while the effect lives
    EParameterClass m_class = EParameterClass_Scalar;
    EParameterType m_type = EParameterType_Void;
    uint32_t m_rows = 0;
    uint32_t m_columns = 0;
    uint32_t m_elements = 0;    ///< array length; 0 for a single value
    uint32_t m_bytes = 0;
};

/// Bits of DeviceEffect::Begin.
enum EEffectBegin : uint32_t
{
    EEffectBegin_DoNotSaveState = 1,
};

/// A compiled effect (made by GraphicsResourceFactory::CreateEffect).
class DeviceEffect : public DeviceObject
{
public:
    virtual uint32_t GetParameterCount() const = 0;
    /// The handle of parameter `index`; invalid when out of range.
    virtual EffectHandle GetParameter(uint32_t index) const = 0;
    virtual DeviceResult GetParameterDesc(EffectHandle parameter, EffectParameterDesc& desc) const = 0;
    /// The handle of the top-level parameter with that name; invalid when none.
    virtual EffectHandle GetParameterByName(std::string_view name) const = 0;
    /// Copies the parameter's value (typed by its description) into `data`.
    virtual DeviceResult GetValue(EffectHandle parameter, void* data, uint32_t bytes) const = 0;
    /// Sets a bool, float, vector or matrix value or an array of them. A matrix is given row-major
    /// as the renderer holds it. Fewer bytes than the value's set its first elements; more are
    /// cut to the declared size.
    virtual DeviceResult SetValue(EffectHandle parameter, const void* data, uint32_t bytes) = 0;
    virtual DeviceResult SetTexture(EffectHandle parameter, DeviceTexture* texture) = 0;

    virtual EffectHandle GetTechniqueByName(std::string_view name) const = 0;
    /// The first valid technique after `previous` (or from the first, with the zero handle);
    /// NotFound with the zero handle when there is none.
    virtual DeviceResult FindNextValidTechnique(EffectHandle previous, EffectHandle& next) const = 0;
    virtual DeviceResult ValidateTechnique(EffectHandle technique) const = 0;
    virtual DeviceResult SetTechnique(EffectHandle technique) = 0;

    /// Starts the current technique; answers its pass count in `passes`. Flags are EEffectBegin.
    virtual DeviceResult Begin(uint32_t flags, uint32_t& passes) = 0;
    virtual DeviceResult BeginPass(uint32_t pass) = 0;
    /// Sends values changed inside a pass before the next draw.
    virtual DeviceResult CommitChanges() = 0;
    virtual DeviceResult EndPass() = 0;
    virtual DeviceResult End() = 0;

    /// Gives up device resources before a Reset, and makes them again after it.
    virtual DeviceResult OnLostDevice() = 0;
    virtual DeviceResult OnResetDevice() = 0;
};
