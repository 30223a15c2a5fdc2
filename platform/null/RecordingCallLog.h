#pragma once

#include "platform/graphics/GraphicsResult.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

/// The operations the null graphics backend records.
enum EGraphicsCall : uint8_t
{
    // system
    EGraphicsCall_ProbeDevice,
    EGraphicsCall_CreateDevice,
    // device
    EGraphicsCall_TestCooperativeLevel,
    EGraphicsCall_Reset,
    EGraphicsCall_Present,
    EGraphicsCall_SetGammaRamp,
    EGraphicsCall_BeginScene,
    EGraphicsCall_EndScene,
    EGraphicsCall_Clear,
    EGraphicsCall_SetViewport,
    EGraphicsCall_SetRenderTarget,
    EGraphicsCall_SetDepthStencilSurface,
    EGraphicsCall_StretchRect,
    EGraphicsCall_SetClipPlane,
    // draw context
    EGraphicsCall_SetRenderState,
    EGraphicsCall_SetSamplerState,
    EGraphicsCall_SetTextureStageState,
    EGraphicsCall_SetTexture,
    EGraphicsCall_SetStreamSource,
    EGraphicsCall_SetIndices,
    EGraphicsCall_SetVertexDeclaration,
    EGraphicsCall_DrawPrimitive,
    EGraphicsCall_DrawIndexedPrimitive,
    // resource factory
    EGraphicsCall_CreateVertexBuffer,
    EGraphicsCall_CreateIndexBuffer,
    EGraphicsCall_CreateTexture,
    EGraphicsCall_CreateCubeTexture,
    EGraphicsCall_CreateDepthStencilSurface,
    EGraphicsCall_CreateVertexDeclaration,
    EGraphicsCall_CreateOcclusionQuery,
    EGraphicsCall_CreateEffect,
    // resources
    EGraphicsCall_Lock,
    EGraphicsCall_Unlock,
    EGraphicsCall_LockRect,
    EGraphicsCall_UnlockRect,
    EGraphicsCall_Issue,
    EGraphicsCall_GetData,
    EGraphicsCall_Destroy,   ///< an object's last reference went
    // effects (the effect's id first; parameters and techniques as handle values)
    EGraphicsCall_SetEffectValue,
    EGraphicsCall_SetEffectTexture,
    EGraphicsCall_SetTechnique,
    EGraphicsCall_BeginEffect,
    EGraphicsCall_BeginPass,
    EGraphicsCall_CommitChanges,
    EGraphicsCall_EndPass,
    EGraphicsCall_EndEffect,

    EGraphicsCall_Count
};

/// One recorded call: the operation, the object it was made on or made (its id; 0 for the
/// system and the device), its numeric arguments (objects as their ids, 0 for null, floats as
/// they are) and its result.
struct RecordedCall
{
    static constexpr size_t kMaxArguments = 10;

    EGraphicsCall m_call = EGraphicsCall_Count;
    uint32_t m_object = 0;
    std::array<double, kMaxArguments> m_arguments{};
    uint8_t m_argumentCount = 0;
    DeviceResult m_result = kDeviceOk;

    /// Argument `index` as an unsigned word (0 beyond the recorded ones).
    uint32_t Word(size_t index) const;
    /// "SetRenderState(7,1)", "Lock(#3,0,64,8192)", "Present()=DeviceLost": the object as "#id"
    /// first, the result after "=" when it is not Ok.
    std::string ToText() const;
};

/// The call log of the null graphics backend: what the game asked the device to do, in order.
class RecordingCallLog
{
public:
    void Record(EGraphicsCall call, uint32_t object, std::initializer_list<double> arguments,
                DeviceResult result = kDeviceOk);
    /// The same with arguments counted at run time (at most RecordedCall::kMaxArguments are kept).
    void Record(EGraphicsCall call, uint32_t object, std::span<const double> arguments,
                DeviceResult result = kDeviceOk);

    const std::vector<RecordedCall>& GetCalls() const { return m_calls; }
    /// How many calls of one operation were made since the last Clear, kept or not.
    size_t Count(EGraphicsCall call) const;
    /// Keeps at most about `calls` of the latest calls (the oldest half goes when the log is full);
    /// the counts stay whole. Long game runs bound the log this way; it keeps everything otherwise.
    void SetKeptCalls(size_t calls) { m_keptCalls = calls; }
    /// The calls of one operation, in order.
    std::vector<RecordedCall> Filter(EGraphicsCall call) const;
    /// Every call (or every call of one operation) as text.
    std::vector<std::string> GetTexts() const;
    std::vector<std::string> GetTexts(EGraphicsCall call) const;
    void Clear()
    {
        m_calls.clear();
        m_counts.fill(0);
    }

    static const char* GetCallName(EGraphicsCall call);

private:
    std::vector<RecordedCall> m_calls;
    std::array<size_t, EGraphicsCall_Count + 1> m_counts{};
    size_t m_keptCalls = SIZE_MAX;
};
