#pragma once

#include "platform/graphics/GraphicsResult.h"
#include "platform/null/NullGraphicsConfig.h"
#include "platform/null/RecordingCallLog.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

class NullGraphicsDevice;
class NullGraphicsObject;

/// A scripted occlusion result: the samples counted, answered after `m_notReadyPolls` GetData
/// calls that answer False.
struct ScriptedOcclusion
{
    uint32_t m_samples = 0;
    uint32_t m_notReadyPolls = 0;
};

/// Where a simulated device loss stands.
enum ENullLossPhase
{
    ENullLossPhase_None,       ///< the device works
    ENullLossPhase_Lost,       ///< lost; cannot be reset yet
    ENullLossPhase_NotReset,   ///< lost; Reset brings it back
};

/// The state the null graphics system, its device and every object it made share: the call
/// log, the scripts, the simulated loss and the live objects. Held through shared_ptr by all of
/// them, so that an object released after its device still has somewhere to record.
class NullGraphicsShared
{
public:
    explicit NullGraphicsShared(NullGraphicsConfig config) : m_config(std::move(config)) {}

    NullGraphicsConfig& GetConfig() { return m_config; }
    RecordingCallLog& GetLog() { return m_log; }

    /// The next answer scripted for an operation, if any (taken off the script).
    std::optional<DeviceResult> TakeScriptedResult(EGraphicsCall call);
    void QueueResult(EGraphicsCall call, DeviceResult result) { m_scripts[call].push_back(result); }

    ScriptedOcclusion TakeOcclusion();
    void QueueOcclusion(const ScriptedOcclusion& result) { m_occlusions.push_back(result); }

    /// Starts a simulated loss: TestCooperativeLevel answers DeviceLost `lostAnswers` times and
    /// then DeviceNotReset; Present and query reads answer DeviceLost until a Reset succeeds.
    void LoseDevice(uint32_t lostAnswers);
    ENullLossPhase GetLossPhase() const { return m_lossPhase; }
    /// The answer of TestCooperativeLevel for the loss as it stands (counts a DeviceLost answer).
    DeviceResult AnswerCooperativeLevel();
    void EndLoss() { m_lossPhase = ENullLossPhase_None; }

    uint32_t NextObjectId() { return ++m_lastObjectId; }
    void Register(NullGraphicsObject* object) { m_liveObjects.push_back(object); }
    void Unregister(NullGraphicsObject* object);
    const std::vector<NullGraphicsObject*>& GetLiveObjects() const { return m_liveObjects; }

    NullGraphicsDevice* GetDevice() const { return m_device; }
    void SetDevice(NullGraphicsDevice* device) { m_device = device; }

private:
    NullGraphicsConfig m_config;
    RecordingCallLog m_log;
    std::array<std::deque<DeviceResult>, EGraphicsCall_Count> m_scripts;
    std::deque<ScriptedOcclusion> m_occlusions;
    ENullLossPhase m_lossPhase = ENullLossPhase_None;
    uint32_t m_lostAnswersLeft = 0;
    uint32_t m_lastObjectId = 0;
    std::vector<NullGraphicsObject*> m_liveObjects;
    NullGraphicsDevice* m_device = nullptr;   ///< the device alive now, if any
};
