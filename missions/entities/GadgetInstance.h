#pragma once

// A mission's own dynamic prop: made at its placement from the level's look-up table's model for its
// "Gadget Type", animated, moved and watched for what hits it.
#include "missions/entities/ActorQueries.h"
#include "missions/entities/MissionEntity.h"
#include "missions/entities/MissionEntityTargets.h"
#include "world/static/PropAnimators.h"
#include "world/static/WorldProps.h"

class GadgetInstance final : public MissionEntity<EntityInstance, EEntityTypeId_Gadget>,
                             public ActorStateQuery,
                             private PropOwner
{
public:
    /// "Flags": made as the mission is; shown on the radar.
    static constexpr uint32_t kFlagActivateOnCreate = 1u << 0;
    static constexpr uint32_t kFlagBlip = 1u << 16;
    /// The blip target list of props.
    static constexpr int32_t kBlipKind = 11;
    /// The packed model id of a key the look-up table does not hold.
    static constexpr uint32_t kNoModel = 0xFFFFFFFFu;

    ~GadgetInstance() override;
    EntityInstance* Create(const PropertyReader& block, uint32_t actorWord, uint32_t userWordA, uint32_t userWordB,
                           MissionInstance* mission) override;
    /// Makes the prop at the placement (once); answers whether a prop was made.
    bool Activate() override;
    void Deactivate() override;

    void StartAnimation(float speed, bool forward);
    void StopAnimation();
    /// The animator's progress is not yet at the end of the last start's direction.
    bool IsAnimating() const;
    void Move(const Matrix44& matrix);
    Matrix44 GetMatrix() const;
    Vector4 GetPosition() const { return GetMatrix().m_rows[3]; }
    /// The last prop event was a knock (1) or a shatter (2).
    bool IsInState1() const { return m_lastEvent == 1; }
    bool IsInState2() const { return m_lastEvent == 2; }

    bool IsActive() const { return m_active; }
    const PropHandle& GetProp() const { return m_prop; }
    uint32_t GetModelId() const { return m_modelId; }

    // ActorStateQuery
    Vector4 GetActorPosition() const override { return GetPosition(); }
    int32_t GetLastPropEvent() const override { return m_lastEvent; }

    /// The packed model id of a look-up table id (bank id / 1024, index id mod 1024).
    static uint32_t ModelOfId(int32_t id);
    /// The packed model id the level's look-up table gives for the key (kNoModel when none).
    static uint32_t ModelOfKey(int32_t key);

private:
    // PropOwner: what happens to the prop.
    void OnReleased(Prop* prop, uint32_t serial, uint32_t context) override;
    void OnHit(Prop* prop, uint32_t serial, const PropImpact& impact, uint32_t context) override;
    bool IsOurs(const Prop* prop, uint32_t serial) const { return prop == m_prop.m_prop && serial == m_prop.m_serial; }
    /// With "Flags" bit 16: the radar blip is added (once: the manager keeps one entry an object), or
    /// removed whenever it was added, with or without a prop.
    void ShowBlip(bool shown);

    Matrix44 m_matrix = Matrix44::Identity();
    uint32_t m_flags = 0;
    uint32_t m_modelId = kNoModel;
    PropHandle m_prop;
    AnimatorHandle m_animator;
    int32_t m_lastEvent = 0;
    bool m_active = false;
    bool m_forward = true;
    /// What the aim reads of it on the props' target list.
    PropAimTarget<GadgetInstance> m_aimTarget{*this};
    bool m_blipShown = false;
};
