#pragma once

#include "ai/pursuit/behaviours/AiBehaviourTarget.h"
#include "ai/pursuit/behaviours/AiPilot.h"
#include "world/seams/SimulationSeams.h"

#include <array>
#include <cstdint>

class VehicleAiManagerService;

/// The pools of the behaviour objects.
enum EBehaviourPool : int
{
    EBehaviourPool_AiPilot = 43,
    EBehaviourPool_AiChaseTarget = 44,
    EBehaviourPool_AiAvoidTarget = 45,
};

/// Service 170: where mission nodes get the shared pilots, chase targets and avoid targets of
/// their entities and start and stop what the pilots do, on the missions' channel (2) of the
/// vehicle AI manager. A second user of an entity gets its existing object with one more
/// reference, so a pilot stays registered until its last user lets go.
class AiBehaviourManagerService : public AiBehaviourManager
{
public:
    static constexpr int32_t kChannel = 2;
    static constexpr uint32_t kPilotCount = 5;
    static constexpr uint32_t kChaseTargetCount = 6;
    static constexpr uint32_t kAvoidTargetCount = 5;

    AiBehaviourManagerService();
    /// Releases and unregisters every pilot still alive, then gives the pools back.
    ~AiBehaviourManagerService() override;
    AiBehaviourManagerService(const AiBehaviourManagerService&) = delete;
    AiBehaviourManagerService& operator=(const AiBehaviourManagerService&) = delete;

    /// The entity's pilot with one more reference, else a new one; null when pool 43 is used up.
    AiPilot* GetPilot(EntityInstance* entity);
    AiChaseTarget* GetChaseTarget(EntityInstance* entity);
    AiAvoidTarget* GetAvoidTarget(EntityInstance* entity);

    void StartChase(AiPilot* pilot, AiChaseTarget* target);
    /// The vehicle AI manager keeps no avoid targets, so nothing reaches the vehicle AI.
    void StartAvoid(AiPilot* pilot, AiAvoidTarget* target);
    void StopAvoid(AiPilot* pilot, AiAvoidTarget* target);
    /// The pilot stays registered without a target: its vehicle wanders.
    void StopPursuit(AiPilot* pilot);
    /// The vehicle of the entity's pilot stops and holds; false without a pilot.
    bool HaltPilot(EntityInstance* entity);
    /// Releases the pilot at once, whoever else uses it.
    void ReleasePilot(AiPilot* pilot);
    /// Drops one reference of each given object (either may be null); what reaches 0 goes.
    void ReleaseChase(AiPilot* pilot, AiChaseTarget* target);
    /// Drops one reference of each given object (either may be null); an avoid target that
    /// reaches 0 leaves the channel and goes, a pilot that reaches 0 is released.
    void ReleaseAvoid(AiPilot* pilot, AiAvoidTarget* target);

    uint32_t GetPilotCount() const { return m_pilots.m_count; }
    uint32_t GetChaseTargetCount() const { return m_chaseTargets.m_count; }
    uint32_t GetAvoidTargetCount() const { return m_avoidTargets.m_count; }

private:
    /// The live objects of one kind, searched in order.
    template <class T, uint32_t N>
    struct List
    {
        std::array<T*, N> m_items{};
        uint32_t m_count = 0;

        T* Find(const EntityInstance* entity) const;
        void Remove(const T* item);
    };
    template <class T, uint32_t N>
    static T* Get(List<T, N>& list, int pool, EntityInstance* entity);
    static VehicleAiManagerService* Manager();
    /// Takes the target's group and reference off the channel and deletes it.
    void DestroyChaseTarget(AiChaseTarget* target);
    /// Takes the avoid target off the channel and deletes it.
    void DestroyAvoidTarget(AiAvoidTarget* target);

    List<AiPilot, kPilotCount> m_pilots;
    List<AiChaseTarget, kChaseTargetCount> m_chaseTargets;
    List<AiAvoidTarget, kAvoidTargetCount> m_avoidTargets;
};
