#pragma once

#include "render/device/HandlePool.h"

#include "platform/graphics/GraphicsResult.h"

#include <cstdint>

class DeviceEffect;
class Effect;
struct GeometryRecord;
struct RenderMaterial;
struct RenderPacket;

/// The effect an instance drives, as the effect-wrapper pool records it (bookkeeping: device loss
/// and reset reach compiled effects through the resource registry).
struct EffectWrapper
{
    Effect* m_effect = nullptr;
};

/// One compiled effect as the executors drive it: the instance knows which shader parameters it
/// feeds and from where. The queue keeps one per simple effect type; the uber effects run through
/// a temporary instance per draw. The operations are called in a fixed order per draw (bind
/// geometry, packet and material, commit, draw); the base class binds nothing.
class EffectInstance
{
public:
    EffectInstance() = default;
    EffectInstance(const EffectInstance&) = delete;
    EffectInstance& operator=(const EffectInstance&) = delete;
    virtual ~EffectInstance();

    /// Makes an effect of its own from compiled data (on the render device's factory), records it
    /// in the effect-wrapper pool and binds its parameters: 0 or the failing result.
    [[nodiscard]] virtual DeviceResult Create(const void* data, uint32_t size);
    /// Drives an effect that belongs to someone else (recorded in the effect-wrapper pool when
    /// asked), and binds its parameters: 0 or the failing result.
    virtual DeviceResult Attach(Effect* effect, bool registerInPool);
    /// Leaves the pool, and releases the effect unless it is borrowed.
    virtual void Release();

    /// Starts the effect without saving device state; the number of passes. Becomes current.
    virtual uint32_t Begin();
    virtual void BeginPass(uint32_t pass);
    virtual void EndPass();
    virtual void End();

    virtual void BindPacket(const RenderPacket& packet);
    virtual void BindGeometry(const RenderPacket& packet, const GeometryRecord& geometry);
    virtual void BindMaterial(const RenderPacket& packet, const RenderMaterial* material, const GeometryRecord& geometry);
    virtual DeviceResult CommitChanges();
    virtual void AfterCommit(const RenderPacket& packet, const RenderMaterial* material, const GeometryRecord& geometry);
    /// Issues the draw call of the geometry (DrawGeometry).
    virtual void Draw(const RenderPacket& packet, const GeometryRecord& geometry);
    virtual void AfterDraw();
    /// Looks up the parameter handles the instance sets; 0.
    virtual DeviceResult BindParameters();

    /// The instance whose Begin ran last (null after ClearCurrent).
    static EffectInstance* GetCurrent();
    /// Forgets the current instance and the blocks the binders bound last (before each view).
    static void ClearCurrent();

    /// The effect driven, or null.
    Effect* GetEffect() const { return m_wrapper.m_effect; }
    /// The device effect of the effect driven, or null.
    DeviceEffect* GetDeviceEffect() const;
    bool IsBorrowed() const { return m_borrowed; }

protected:
    void MakeCurrent();

private:
    EffectWrapper m_wrapper;
    PoolHandle m_poolRecord = kNoHandle;   ///< registration in the effect-wrapper pool
    bool m_borrowed = false;
};

/// The draw call of one geometry record, shared by every effect instance.
void DrawGeometry(const RenderPacket& packet, const GeometryRecord& geometry);
