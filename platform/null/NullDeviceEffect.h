#pragma once

#include "platform/effects/EffectPayloadEffect.h"
#include "platform/null/NullGraphicsObject.h"

/// An effect of the null device: the payload read and checked as the OpenGL device reads it,
/// every technique valid without compiling anything (unless it needs a feature no device knows),
/// and the value, texture, technique and pass calls recorded in the call log: SetEffectValue
/// (#effect, parameter handle, bytes, then up to 8 of the values), SetEffectTexture (#effect,
/// parameter handle, texture id), SetTechnique (#effect, technique handle), BeginEffect (#effect,
/// flags), BeginPass (#effect, pass), CommitChanges, EndPass and EndEffect (#effect).
class NullDeviceEffect final : public EffectPayloadEffect, public NullGraphicsObject
{
public:
    NullDeviceEffect(std::shared_ptr<NullGraphicsShared> shared, EffectPayload payload);

    DeviceResult SetValue(EffectHandle parameter, const void* data, uint32_t bytes) override;
    DeviceResult SetTexture(EffectHandle parameter, DeviceTexture* texture) override;
    DeviceResult SetTechnique(EffectHandle technique) override;
    DeviceResult Begin(uint32_t flags, uint32_t& passes) override;
    DeviceResult BeginPass(uint32_t pass) override;
    DeviceResult CommitChanges() override;
    DeviceResult EndPass() override;
    DeviceResult End() override;

    uint32_t GetCallerReferenceCount() const override { return GetReferenceCount() - GetBindingCount(); }
    /// Effects live through a Reset (their OnLostDevice / OnResetDevice do the work).
    bool MustBeReleasedBeforeReset() const override { return false; }

protected:
    bool IsTechniqueValid(uint32_t index) const override;
    DeviceResult OnBeginPass(const ParameterMask& /*changed*/) override { return kDeviceOk; }
    void OnCommit(const ParameterMask& /*changed*/) override {}
    void OnEndPass() override {}
};
