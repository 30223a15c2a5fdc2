#pragma once

#include "ai/pursuit/driving/PursuitOrder.h"
#include "ai/pursuit/manager/VehicleAiGroupPreset.h"
#include "ai/pursuit/navigation/NavCell.h"
#include "core/maths/RandomGenerator.h"
#include "core/maths/Vector4.h"

#include <array>
#include <cstdint>

struct AiPursuitTargetRef;
class VehicleAi;
struct VehicleAiShared;

/// How a group's members go at the target this step.
enum EApproachMode : int32_t
{
    EApproachMode_Formation = 0,
    EApproachMode_CloseIn = 1,
    EApproachMode_Follow = 2,
};

/// The vehicle AIs pursuing one target on one channel: it follows the target's motion, decides
/// whether its members close in, follow or keep formation, and draws tactics from the presets.
class VehicleAiGroup
{
public:
    static constexpr uint32_t kMaxMembers = 5;
    static constexpr uint32_t kSampleCount = 30;
    static constexpr uint16_t kMaxTicks = 21600;
    static constexpr uint16_t kPursuitTimer = 360;

    struct Approach
    {
        int32_t m_mode = EApproachMode_Formation;
        bool m_tacticAllowed = false;
    };

    static constexpr float kTrailSpacing = 7.5f;

    /// A member running a tactic: its timed orders, the one it is on, and the world steps it has
    /// spent away from that order's slot and at it.
    struct TacticMember
    {
        VehicleAi* m_ai = nullptr;
        std::array<TimedOrder, kMaxTimedOrders> m_orders{};
        uint32_t m_orderCount = 0;
        uint32_t m_current = 0;
        uint32_t m_away = 0;
        uint32_t m_atSlot = 0;
        int32_t m_kind = 1;
        /// The current order has been given (what the AI reports is about it).
        bool m_sent = false;
    };

    /// Binds the target and the manager's shared grids and trail set (null: no trail is laid) and
    /// locates the target's cell.
    void Bind(AiPursuitTargetRef* target, uint32_t seed, const VehicleAiShared* shared = nullptr);
    bool Join(VehicleAi* ai);
    void Leave(VehicleAi* ai);
    /// The AI leaves the group it is in (if any); with a reset it also forgets its plans, its road
    /// path and its target.
    static void LeaveGroup(VehicleAi& ai, bool reset);
    /// Every member's group pointer is cleared; the group ends.
    void Release();
    void Update();

    /// The approach for the target's kind, flags and speed (speed already made absolute).
    static Approach ChooseApproach(const AiPursuitTargetRef& target, float speed);

    AiPursuitTargetRef* GetTarget() const { return m_target; }
    uint32_t GetMemberCount() const { return m_memberCount; }
    VehicleAi* GetMember(uint32_t i) const { return i < m_memberCount ? m_members[i] : nullptr; }
    uint8_t GetAlive() const { return m_alive; }
    uint16_t GetPursuitTicks() const { return m_pursuitTicks; }
    uint16_t GetPursuitTimer() const { return m_pursuitTimer; }
    void SetPursuitTimer(uint16_t value) { m_pursuitTimer = value; }
    void SetFelony(float felony) { m_felony = felony; }
    void SetIntensities(float a, float b, float c);
    /// The trail the target is laying in the shared trail set (255: none).
    uint8_t GetTrailId() const { return m_trailId; }
    int32_t GetLastPreset() const { return m_lastPreset; }
    uint8_t GetTacticCount() const { return m_tacticCount; }
    /// Draws a preset for f free members: its index, or −1 when every weight is 0.
    int32_t DrawPreset(uint32_t freeMembers);
    /// The members running the tactic, each with its orders.
    uint32_t GetTacticMemberCount() const { return m_tacticMemberCount; }
    const TacticMember* GetTacticMember(uint32_t i) const { return i < m_tacticMemberCount ? &m_tactic[i] : nullptr; }
    bool IsTacticRunning() const { return m_tacticMemberCount > 0; }

private:
    struct Sample
    {
        Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
        Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
        Vector4 m_forward{0.0f, 0.0f, 1.0f, 0.0f};
        float m_heading = 0.0f;
        float m_speed = 0.0f;
    };

    Sample SampleTarget() const;
    void ConsiderTactic(const Approach& approach, const Sample& state);
    void GiveGoals(const Approach& approach, const Sample& state);
    /// Hands the preset's steps to the free members at the head of the member list, which move to
    /// the tactic list.
    void ApplyPreset(int32_t preset, const Sample& state);
    /// Counts each tactic member's steps at and away from its slot, moves it on, and sends it to its
    /// slot; a member that gives up ends the tactic.
    void RunTactic(const Sample& state);
    /// Every tactic member drops its plans and returns to the member list.
    void EndTactic();
    void ReturnToMembers(uint32_t tacticIndex);
    PursuitOrder FormationOrder(const VehicleAi& member, const Sample& state, const Vector4& reference) const;
    float UniformRandom();
    void LayTrail(const Sample& sample);
    NavCell SettleCell(const NavCell& cell) const;
    void BeginTrail(const NavCell& first);
    void AppendToTrail(const NavCell& cell, bool renewWhenFull);

    AiPursuitTargetRef* m_target = nullptr;
    std::array<VehicleAi*, kMaxMembers> m_members{};
    uint32_t m_memberCount = 0;
    std::array<TacticMember, kMaxMembers> m_tactic{};
    uint32_t m_tacticMemberCount = 0;
    std::array<Sample, kSampleCount> m_samples{};
    uint32_t m_newestSample = 0;
    RandomGenerator m_random;
    float m_felony = 0.0f;
    float m_intensityB = 0.0f;
    float m_intensityA = 0.0f;
    float m_intensityC = 0.0f;
    uint8_t m_alive = 0;
    uint16_t m_pursuitTicks = 0;
    uint16_t m_pursuitTimer = 0;
    uint8_t m_tacticCount = 0;
    int32_t m_lastPreset = -1;
    const VehicleAiShared* m_shared = nullptr;
    NavCell m_trailCell;
    int32_t m_trailSlotHint = -1;
    float m_trailCountdown = kTrailSpacing;
    uint8_t m_trailId = NavCell::kNoTrail;
};
