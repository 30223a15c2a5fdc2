#pragma once

// The base of every mission node: started and stopped by wires, it reaches an outcome, fires its
// wires, and, while it needs time, is updated through its mission's active node set.
#include "missions/files/MissionTables.h"

#include <cstdint>

class MissionInstance;
class PropertyReader;
class TextQuadTarget;

enum EMissionNodeState : uint8_t
{
    EMissionNodeState_Restartable = 0,
    EMissionNodeState_OneShot = 1,
    EMissionNodeState_Stopped = 2,
};

/// What a node's hooks write: success and failure fire wires; no outcome yet keeps it waiting.
enum EMissionNodeOutcome : int32_t
{
    EMissionNodeOutcome_Success = 0,
    EMissionNodeOutcome_Failure = 1,
    EMissionNodeOutcome_None = -1,
    EMissionNodeOutcome_Pending = -2,
};

class MissionNode
{
public:
    /// The "Flags" bit that makes a node re-startable.
    static constexpr uint32_t kRestartableFlag = 0x2;
    /// The update interval Poll answers: once a second.
    static constexpr int32_t kPollInterval = 120;

    MissionNode() = default;
    virtual ~MissionNode() = default;
    MissionNode(const MissionNode&) = delete;
    MissionNode& operator=(const MissionNode&) = delete;

    /// World steps until the next update; below 1, no further update.
    virtual int32_t Update();
    virtual void Draw(TextQuadTarget* view);
    virtual void Start();
    virtual void Stop();
    virtual bool IsRegistered() const { return m_registered; }
    virtual void Initialise(PropertyReader& reader, MissionInstance* mission, uint32_t wordA, uint32_t wordB);
    virtual void SetName(const char* /*name*/) {}
    virtual const char* GetName() const { return ""; }
    virtual int32_t GetMissionId() const;
    virtual uint64_t GetUserWords() const { return uint64_t(m_wordA) | (uint64_t(m_wordB) << 32); }
    virtual void ReadProperties(PropertyReader& reader, MissionInstance* mission) = 0;
    virtual void OnTrigger() {}
    virtual void OnStart(uint8_t& proceed, int32_t& outcome);
    virtual void OnStop() = 0;
    virtual int32_t Poll() { return kPollInterval; }
    virtual int32_t OnUpdate(uint8_t& proceed, int32_t& outcome);

    /// Success fires the success wires, failure the failure wires; anything else nothing.
    void FireOutputs(int32_t outcome);
    /// The node is about to be deleted: while it is registered it lets go of what it holds, as a
    /// stop would (its OnStop), and leaves the active node set without queueing anything.
    void ReleaseBeforeDeletion();
    EMissionNodeState GetState() const { return m_state; }
    MissionInstance* GetMission() const { return m_mission; }
    const WireCollection& GetWires() const { return m_wires; }

protected:
    /// Queues the node into (or out of) its mission's active node set.
    void Register();
    void Unregister();

    MissionInstance* m_mission = nullptr;
    uint32_t m_wordA = 0;
    uint32_t m_wordB = 0;
    WireCollection m_wires;
    EMissionNodeState m_state = EMissionNodeState_OneShot;
    bool m_registered = false;
};
