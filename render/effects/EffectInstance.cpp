#include "render/effects/EffectInstance.h"

#include "render/effects/Effect.h"
#include "render/effects/binders/EmissiveBinder.h"
#include "render/effects/binders/LightInstanceBinder.h"
#include "render/effects/binders/LightingBinder.h"
#include "render/effects/binders/TransformBinder.h"
#include "render/device/HandlePools.h"
#include "render/device/RenderDevice.h"

#include "platform/graphics/DeviceEffect.h"
#include "platform/graphics/GraphicsDevice.h"

namespace
{
EffectInstance* g_currentInstance = nullptr;
} // namespace

EffectInstance::~EffectInstance()
{
    Release();
    if (g_currentInstance == this)
        g_currentInstance = nullptr;
}

DeviceResult EffectInstance::Create(const void* data, uint32_t size)
{
    Release();
    GraphicsDevice* const device = GetRenderDevice().GetDevice();
    if (device == nullptr)
        return kDeviceInvalidCall;
    auto* const effect = new Effect(EffectKey{});
    if (!effect->CreateFromCompiled(device->GetResourceFactory(), data, size))
    {
        delete effect;
        return kDeviceFail;
    }
    m_wrapper.m_effect = effect;
    m_borrowed = false;
    m_poolRecord = GpuHandlePools::Instance().AddEffectWrapper(&m_wrapper);
    return BindParameters();
}

DeviceResult EffectInstance::Attach(Effect* effect, bool registerInPool)
{
    // An effect of its own goes first; a borrowed one is only let go of, and the pool record
    // (which names this instance's wrapper) stays and names the new effect.
    if (!m_borrowed && m_wrapper.m_effect != nullptr && effect != m_wrapper.m_effect)
        Release();
    m_wrapper.m_effect = effect;
    if (registerInPool && m_poolRecord == kNoHandle)
        m_poolRecord = GpuHandlePools::Instance().AddEffectWrapper(&m_wrapper);
    const DeviceResult result = BindParameters();
    m_borrowed = true;
    return result;
}

void EffectInstance::Release()
{
    if (m_poolRecord != kNoHandle)
    {
        GpuHandlePools::Instance().ClearEffectWrapper(m_poolRecord);
        m_poolRecord = kNoHandle;
    }
    if (m_wrapper.m_effect != nullptr && !m_borrowed)
    {
        m_wrapper.m_effect->Release();
        delete m_wrapper.m_effect;
    }
    m_wrapper.m_effect = nullptr;
    m_borrowed = false;
}

uint32_t EffectInstance::Begin()
{
    uint32_t passes = 0;
    if (DeviceEffect* const effect = GetDeviceEffect(); effect != nullptr)
        effect->Begin(EEffectBegin_DoNotSaveState, passes);
    MakeCurrent();
    return passes;
}

void EffectInstance::BeginPass(uint32_t pass)
{
    DeviceEffect* const effect = GetDeviceEffect();
    if (effect == nullptr || DeviceSucceeded(effect->BeginPass(pass)))
        return;
    // A technique the device could only find unable to run now, at its first pass, is passed over
    // as the choice at load would have: the effect takes its next choice and the pass begins again.
    Effect* const owner = GetEffect();
    if (owner == nullptr || DeviceFailed(effect->End()) || DeviceFailed(owner->ReplaceFailedTechnique()))
        return;
    uint32_t passes = 0;
    if (DeviceSucceeded(effect->Begin(EEffectBegin_DoNotSaveState, passes)))
        effect->BeginPass(pass);
}

void EffectInstance::EndPass()
{
    if (DeviceEffect* const effect = GetDeviceEffect(); effect != nullptr)
        effect->EndPass();
}

void EffectInstance::End()
{
    if (DeviceEffect* const effect = GetDeviceEffect(); effect != nullptr)
        effect->End();
}

void EffectInstance::BindPacket(const RenderPacket& /*packet*/)
{
}

void EffectInstance::BindGeometry(const RenderPacket& /*packet*/, const GeometryRecord& /*geometry*/)
{
}

void EffectInstance::BindMaterial(const RenderPacket& /*packet*/, const RenderMaterial* /*material*/,
                                  const GeometryRecord& /*geometry*/)
{
}

DeviceResult EffectInstance::CommitChanges()
{
    if (DeviceEffect* const effect = GetDeviceEffect(); effect != nullptr)
        effect->CommitChanges();
    return kDeviceOk;
}

void EffectInstance::AfterCommit(const RenderPacket& /*packet*/, const RenderMaterial* /*material*/,
                                 const GeometryRecord& /*geometry*/)
{
}

void EffectInstance::Draw(const RenderPacket& packet, const GeometryRecord& geometry)
{
    DrawGeometry(packet, geometry);
}

void EffectInstance::AfterDraw()
{
}

DeviceResult EffectInstance::BindParameters()
{
    return kDeviceOk;
}

EffectInstance* EffectInstance::GetCurrent()
{
    return g_currentInstance;
}

void EffectInstance::ClearCurrent()
{
    g_currentInstance = nullptr;
    // The blocks the binders remember live in the frame arena, whose addresses come round again
    // with other contents in later frames: a new view starts with nothing remembered.
    TransformBinder::InvalidateCache();
    LightingBinder::InvalidateCache();
    LightInstanceBinder::InvalidateCache();
    EmissiveBinder::InvalidateCache();
}

DeviceEffect* EffectInstance::GetDeviceEffect() const
{
    return m_wrapper.m_effect != nullptr ? m_wrapper.m_effect->GetDeviceEffect() : nullptr;
}

void EffectInstance::MakeCurrent()
{
    g_currentInstance = this;
}
