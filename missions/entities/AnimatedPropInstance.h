#pragma once

// A prop of the streamed city that a mission takes over by the name the level's named record table
// gives it: animated through its prop animator, moved as a dynamic copy, hidden and shown again.
// The static set holding it may stream in after the mission starts; what was asked of it before
// is applied when it arrives.
#include "missions/entities/ActorQueries.h"
#include "missions/entities/MissionEntity.h"
#include "missions/entities/MissionEntityTargets.h"
#include "missions/system/EntityUpdateLists.h"
#include "world/static/PropAnimators.h"
#include "world/static/WorldProps.h"

class AnimatedPropInstance final : public MissionEntity<EntityInstance, EEntityTypeId_AnimatedProp>,
                                   public ActorStateQuery,
                                   private UpdateInterface,
                                   private PropOwner
{
public:
    /// "Flags": shown on the radar.
    static constexpr uint32_t kFlagBlip = 1u << 16;
    /// The blip target list of props.
    static constexpr int32_t kBlipKind = 11;
    static constexpr uint32_t kKeyBytes = 16;

    ~AnimatedPropInstance() override;
    EntityInstance* Create(const PropertyReader& block, uint32_t actorWord, uint32_t userWordA, uint32_t userWordB,
                           MissionInstance* mission) override;
    /// Once, when the key named a record: takes the prop over (its set may not be streamed in yet).
    bool Activate() override;
    /// Stops the animation, removes the dynamic copy and shows the static prop again.
    void Deactivate() override;
    void* QueryInterface(int32_t kind) override;

    Vector4 GetPosition() const;
    bool IsInState1() const { return m_lastEvent == 1; }
    bool IsInState2() const { return m_lastEvent == 2; }
    /// Hides or shows the prop; hiding stops its animation.
    void SetHidden(bool hidden);
    void StartAnimation(float speed, bool forward);
    void StopAnimation();
    /// The animator's progress is not yet at the end of the last start's direction.
    bool IsAnimating() const;
    /// The city's placement of the prop while it stands as the city placed it (streamed in, not
    /// animated, moved or hidden): what a line of sight to it meets; null otherwise.
    const void* GetStaticItem() const;
    /// The body of the animated or moved prop, or null.
    PhysicsBody* GetPhysicsBody() const;
    /// Places the prop at the matrix times its own (a dynamic copy from the first move on); before
    /// its set streams in, the move waits for it.
    void Move(const Matrix44& matrix);

    bool IsFound() const { return m_record != nullptr; }
    bool IsActive() const { return m_active; }
    bool IsHidden() const { return m_hidden; }
    /// Whether the static set holding the prop is streamed in.
    bool IsStreamedIn() const { return FindSet() != nullptr; }
    const PropHandle& GetDynamicProp() const { return m_dynamic; }
    const uint8_t (&GetKey() const)[kKeyBytes] { return m_key; }

    // ActorStateQuery
    Vector4 GetActorPosition() const override { return GetPosition(); }
    int32_t GetLastPropEvent() const override { return m_lastEvent; }

private:
    /// The set streamed in or gone: takes the prop's matrix and re-applies what was asked of it;
    /// forgets an animator that went away.
    void Update() override;
    // PropOwner: the dynamic copy.
    void OnReleased(Prop* prop, uint32_t serial, uint32_t context) override;
    void OnHit(Prop* prop, uint32_t serial, const PropImpact& impact, uint32_t context) override;

    VisibilitySet* FindSet() const;
    /// Takes the prop's matrix from the streamed-in set and applies the hide bit, the dynamic copy
    /// and the pending move.
    void TakeStreamedIn(VisibilitySet& set);
    void MakeDynamicCopy(VisibilitySet& set);
    void ApplyMove(const Matrix44& matrix);
    /// The animator's or the dynamic copy's prop.
    PropHandle CurrentProp() const;
    void ReleaseAnimator();
    void ReleaseDynamic();
    void ShowBlip(bool shown);

    uint8_t m_key[kKeyBytes] = {};
    uint32_t m_flags = 0;
    const uint8_t* m_record = nullptr;
    uint32_t m_setId = 0;
    uint32_t m_placement = 0;
    Matrix44 m_matrix = Matrix44::Identity();
    AnimatorHandle m_animator;
    PropHandle m_dynamic;
    /// The last move's matrix, kept to make the copy again when the set streams back in.
    Matrix44 m_moveMatrix = Matrix44::Identity();
    int32_t m_lastEvent = 0;
    bool m_active = false;
    bool m_streamedIn = false;
    bool m_hidden = false;
    bool m_forward = true;
    bool m_moved = false;
    bool m_pendingMove = false;
    bool m_updating = false;
    bool m_blipShown = false;
    /// What the aim reads of it on the props' target list.
    PropAimTarget<AnimatedPropInstance> m_aimTarget{*this};
};
