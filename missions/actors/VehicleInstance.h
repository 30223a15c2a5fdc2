#pragma once

// A mission's description of one vehicle: model, placement, initial speed and felony, damage
// scales and tint. It holds the spooler's request of its model and makes a `MissionVehicle` as its
// world object; while there is none it answers from what it keeps.
#include "core/maths/Matrix44.h"
#include "core/maths/Quaternion.h"
#include "missions/actors/ActorModelRequest.h"
#include "missions/actors/VehicleFollowers.h"
#include "missions/entities/ActorQueries.h"
#include "missions/entities/MissionEntity.h"
#include "world/EntityInstance.h"

#include <cstdint>

class MissionVehicle;
class VehicleBody;

class VehicleInstance final : public MissionEntity<VehicleInstanceSource, EEntityTypeId_Vehicle>, public ActorStateQuery
{
public:
    enum EFlag : uint32_t
    {
        EFlag_ActivateOnCreation = 1u << 0,
        EFlag_KeepDisabled = 1u << 16,
        EFlag_RandomTint = 1u << 17,
        EFlag_OpenDoors = 1u << 18,
        EFlag_MissionRequestPlace = 1u << 20,
        EFlag_ClearBodyMode = 1u << 21,
        EFlag_RequestWhenActive = 1u << 25,
    };
    /// The tints a random tint draws from.
    static constexpr uint32_t kRandomTints = 15;
    /// The class option every mission vehicle is given.
    static constexpr int32_t kMissionClassOption = 4;

    VehicleInstance() : m_request(kRequestKind) {}
    ~VehicleInstance() override;

    EntityInstance* Create(const PropertyReader& block, uint32_t actorWord, uint32_t userWordA, uint32_t userWordB,
                           MissionInstance* mission) override;
    void* CreateWorldObject() override;
    MissionEntityStreamingOps* GetTrackedObject() override;
    bool Activate() override;
    void Deactivate() override;
    void* QueryInterface(int32_t kind) override;

    MissionVehicle* GetWorldObject() const { return m_object; }
    // ActorStateQuery: the position now, 1 - the damage value, and the body's condition.
    Vector4 GetActorPosition() const override;
    float GetActorHealth() const override;
    bool GetBodyCondition(int32_t& condition) const override;
    /// The vehicle of the world object, or null.
    VehicleBody* GetVehicle() const override;
    Vector4 GetPositionAt(int32_t tick) const;
    Matrix44 GetMatrixAt(int32_t tick) const;
    /// Seat or door point n (0-7) in the vehicle's frame and in the world.
    Vector4 GetSeatPoint(int32_t seat) const;
    Vector4 GetWorldSeatPoint(int32_t seat, int32_t tick) const;
    float GetWidth() const;
    float GetHeight() const;
    float GetLength() const;
    void SetModel(uint16_t model);
    void SetPlacement(const Matrix44& matrix);
    void Place(const Vector4& position, float heading);

    uint16_t GetModel() const { return m_model; }
    const Matrix44& GetMatrix() const { return m_matrix; }
    int32_t GetTint() const { return m_tint; }
    float GetImpactSoftness() const { return m_impactSoftness; }
    float GetInitialSpeed() const { return m_initialSpeed; }
    float GetInitialFelony() const { return m_initialFelony; }
    uint32_t GetFlags() const { return m_flags; }
    bool IsActive() const { return m_active; }
    bool HoldsRequest() const { return m_request.IsHeld(); }
    EntityInstance* GetAttachedVehicle() const { return m_attached; }
    /// The world object is gone: the instance forgets it (its owner, the tracker, deletes it).
    void ForgetWorldObject() { m_object = nullptr; }
    /// Whatever keeps a pointer to the instance follows it and is told when it goes.
    VehicleFollowerList& GetFollowers() { return m_followers; }

private:
    static constexpr int32_t kRequestKind = 0;

    MissionInstance* m_mission = nullptr;
    uint16_t m_model = 0;
    Matrix44 m_matrix = Matrix44::Identity();
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Quaternion m_orientation = Quaternion::Identity();
    int32_t m_tick = 0;
    float m_initialSpeed = 0.0f;
    float m_initialFelony = 0.0f;
    float m_impactSoftness = 1.0f;
    float m_explosionSoftness = 1.0f;
    /// No default is given for it; a missing key keeps 1, as the other scales do.
    float m_bulletSoftness = 1.0f;
    float m_impactFragility = 1.0f;
    int32_t m_tint = -1;
    EntityInstance* m_attached = nullptr;
    uint32_t m_flags = EFlag_ActivateOnCreation;
    bool m_active = false;
    ActorModelRequest m_request;
    MissionVehicle* m_object = nullptr;
    VehicleFollowerList m_followers;
};
