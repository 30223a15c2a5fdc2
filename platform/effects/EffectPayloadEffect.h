#pragma once

#include "platform/effects/EffectPayload.h"
#include "platform/graphics/DeviceEffect.h"

#include <bitset>
#include <cstdint>
#include <vector>

/// What every backend's effect shares: the read payload, the parameter values as last set (a CPU
/// copy, with a change mark per parameter), the textures set, the handles, and the order of
/// Begin / BeginPass / EndPass / End. A backend adds validation and the work of its passes
/// through the hooks.
///
/// Handles: parameter i is i + 1; technique i is kTechniqueHandleBase + i + 1, so that the two
/// kinds never pass for each other.
class EffectPayloadEffect : public DeviceEffect
{
public:
    static constexpr uint32_t kTechniqueHandleBase = 0x10000;
    /// One change mark per parameter.
    using ParameterMask = std::bitset<EffectPayloadFormat::kMaxParameters>;

    uint32_t GetParameterCount() const override;
    EffectHandle GetParameter(uint32_t index) const override;
    DeviceResult GetParameterDesc(EffectHandle parameter, EffectParameterDesc& desc) const override;
    EffectHandle GetParameterByName(std::string_view name) const override;
    /// InvalidCall for textures and when `bytes` is short of the value.
    DeviceResult GetValue(EffectHandle parameter, void* data, uint32_t bytes) const override;
    DeviceResult SetValue(EffectHandle parameter, const void* data, uint32_t bytes) override;
    DeviceResult SetTexture(EffectHandle parameter, DeviceTexture* texture) override;

    EffectHandle GetTechniqueByName(std::string_view name) const override;
    DeviceResult FindNextValidTechnique(EffectHandle previous, EffectHandle& next) const override;
    DeviceResult ValidateTechnique(EffectHandle technique) const override;
    DeviceResult SetTechnique(EffectHandle technique) override;

    DeviceResult Begin(uint32_t flags, uint32_t& passes) override;
    DeviceResult BeginPass(uint32_t pass) override;
    DeviceResult CommitChanges() override;
    DeviceResult EndPass() override;
    DeviceResult End() override;

    DeviceResult OnLostDevice() override { return kDeviceOk; }
    DeviceResult OnResetDevice() override { return kDeviceOk; }

    const EffectPayload& GetPayload() const { return m_payload; }
    /// The current technique's index (the first technique until one is set).
    uint32_t GetCurrentTechnique() const { return m_technique; }
    bool IsInPass() const { return m_inPass; }
    /// The value bytes of parameter `index` as last set.
    const std::vector<uint8_t>& GetValueBytes(uint32_t index) const { return m_values[index]; }
    DeviceTexture* GetTextureOf(uint32_t index) const { return m_textures[index]; }

protected:
    explicit EffectPayloadEffect(EffectPayload payload);
    ~EffectPayloadEffect() override;

    /// Whether technique `index` can run on this device (its required features, its shaders), as
    /// far as is known without building anything.
    virtual bool IsTechniqueValid(uint32_t index) const = 0;
    /// Whether technique `index` can run now, building what its pass needs first if it must
    /// (a technique found unable to run is invalid from then on).
    virtual bool IsTechniqueReady(uint32_t index) { return IsTechniqueValid(index); }
    /// Pass 0 of the current technique (a valid one) begins; `changed` marks the values set
    /// since this technique's last pass (every value on its first).
    virtual DeviceResult OnBeginPass(const ParameterMask& changed) = 0;
    /// Values marked in `changed` were set inside the pass.
    virtual void OnCommit(const ParameterMask& changed) = 0;
    virtual void OnEndPass() = 0;

    /// Parameter index of a handle, or -1 when it names no parameter.
    int32_t ParameterIndex(EffectHandle handle) const;
    /// Technique index of a handle, or -1.
    int32_t TechniqueIndex(EffectHandle handle) const;

private:
    EffectPayload m_payload;
    std::vector<std::vector<uint8_t>> m_values;   ///< per parameter, ValueBytes() bytes
    std::vector<DeviceTexture*> m_textures;        ///< per parameter; a reference held on each
    /// Per technique: the parameters changed since its last pass.
    std::vector<ParameterMask> m_changedSincePass;
    /// The parameters changed inside the current pass since it began or was last committed.
    ParameterMask m_changedInPass;
    uint32_t m_technique = 0;
    bool m_begun = false;
    bool m_inPass = false;

    void MarkChanged(uint32_t index);
};
