#pragma once

#include "core/maths/Vector4.h"
#include "platform/graphics/DeviceEffect.h"
#include "platform/graphics/GraphicsResult.h"
#include "render/effects/EffectKey.h"
#include "render/effects/EffectParameterTable.h"
#include "render/device/HandlePool.h"
#include "render/effects/ResourceRegistryEntry.h"

#include <cstdint>
#include <memory>
#include <string>

class GraphicsResourceFactory;

/// A parameter of an effect as draw code finds it: its handle and the kind of value it holds.
/// The handle is invalid when the effect has no such parameter.
struct EffectParameterRef
{
    EffectHandle m_handle;
    EParameterValueType m_type = EParameterValueType_None;
};

/// One compiled effect of the effect archive, registered under its EffectKey: the device effect,
/// its compile errors and chosen technique, and a table of its parameters by name hash with the
/// values they held when the effect was made.
class Effect : public RegistryEntry
{
public:
    static constexpr uint32_t kMaxParameters = 80;
    static constexpr uint32_t kParameterChains = 83;
    /// Technique names from the cheapest to the richest; a shader level starts at one of them and
    /// tries the cheaper ones after it.
    static constexpr const char* kTechniqueNames[] = {"t_11", "t_13", "t_14", "t_2x", "t_30"};

    using Table = ParameterTable<kMaxParameters, kParameterChains>;

    /// An empty effect with reference count 1.
    explicit Effect(EffectKey key);
    /// Releases the device effect if OnLastRelease has not.
    ~Effect() override;

    /// Makes the device effect from its compiled code, sets its first valid technique and reads
    /// its parameters into the table. False when the code is refused (the effect stays empty).
    [[nodiscard]] bool CreateFromCompiled(GraphicsResourceFactory& factory, const void* code, uint32_t size);

    /// Chooses the technique for a shader level: level 1 tries "t_14" first, level 2 "t_2x",
    /// any other level "t_30", each going down to "t_11"; the first that exists and validates is
    /// set. Without one the first valid technique is set; without that, Fail and no change.
    DeviceResult SelectTechnique(uint32_t level);
    /// Chooses again after the chosen technique turned out unable to run when first drawn (a
    /// device may only find that out then): by the last shader level chosen for, else the first
    /// valid technique. Ok only when another technique is now set.
    DeviceResult ReplaceFailedTechnique();

    /// The parameter under a name hash.
    EffectParameterRef FindParameter(uint32_t nameId) const;
    DeviceResult SetFloat(EffectHandle parameter, float value);
    /// Sets true only for the value 1.
    DeviceResult SetBool(EffectHandle parameter, uint32_t value);
    DeviceResult SetVector(EffectHandle parameter, const Vector4& value);
    /// Binds the texture of a texture pool handle (none for a handle that names no texture).
    DeviceResult SetTexture(EffectHandle parameter, PoolHandle texture);

    DeviceResult OnLostDevice();
    DeviceResult OnResetDevice();

    /// Writes the table's float, vector and bool values back into the device effect, then releases
    /// it and the error text.
    void OnLastRelease() override;

    EffectKey GetEffectKey() const { return EffectKey(GetKeyLow(), GetKeyHigh()); }
    /// Null while the effect is empty or after its last release.
    DeviceEffect* GetDeviceEffect() const { return m_effect; }
    EffectHandle GetTechnique() const { return m_technique; }
    const std::string& GetErrors() const { return m_errors; }
    const Table& GetParameters() const { return m_parameters; }

private:
    static constexpr uint32_t kNoLevel = ~uint32_t{0};

    /// Reads every parameter's description and value into the table.
    void ReadParameters();
    void ReleaseDeviceEffect();

    DeviceEffect* m_effect = nullptr;
    std::string m_errors;
    EffectHandle m_technique;
    uint32_t m_level = kNoLevel;   ///< the shader level of the last SelectTechnique
    Table m_parameters;
    std::unique_ptr<float[]> m_matrixStorage;   ///< the matrices of Matrix and MatrixArray values
};
