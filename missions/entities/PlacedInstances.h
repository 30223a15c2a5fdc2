#pragma once

// The instances that place information rather than objects: a plain point, a mission's event
// marker that offers it to the player, and a mission's start location. None makes a world object.
#include "core/maths/Matrix44.h"
#include "core/text/TextRef.h"
#include "missions/entities/MissionEntity.h"

/// A named place; nodes and the AI read its position and matrix.
class PointInstance final : public MissionEntity<PlacedPointSource, EEntityTypeId_Point>
{
public:
    EntityInstance* Create(const PropertyReader& block, uint32_t actorWord, uint32_t userWordA, uint32_t userWordB,
                           MissionInstance* mission) override;
    Vector4 GetPoint() const override { return m_matrix.m_rows[3]; }
    const Matrix44& GetMatrix() const { return m_matrix; }

private:
    Matrix44 m_matrix = Matrix44::Identity();
};

/// A mission's start point: registered with the progress tree as it is created.
class MissionEventMarker final : public MissionEntity<EntityInstance, EEntityTypeId_EventMarker>,
                                 private LocatableInterface
{
public:
    EntityInstance* Create(const PropertyReader& block, uint32_t actorWord, uint32_t userWordA, uint32_t userWordB,
                           MissionInstance* mission) override;
    bool Activate() override
    {
        m_active = true;
        return true;
    }
    void Deactivate() override { m_active = false; }
    void* QueryInterface(int32_t kind) override
    {
        return kind == EInterfaceKind_Locatable ? static_cast<LocatableInterface*>(this) : nullptr;
    }
    bool IsActive() const { return m_active; }
    int32_t GetIcon() const { return m_icon; }

    /// The marker icon of an "Icon Type".
    static int32_t IconOf(int32_t iconType);

private:
    Vector4 GetPosition() const override { return m_position; }

    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_subMissionId = 0;
    int32_t m_eventType = 0;
    uint32_t m_flags = 0;
    int32_t m_icon = 0;
    TextRef m_missionName{};
    const char* m_filmName = nullptr;
    bool m_active = false;
};

/// The owning mission's start location: its matrix goes to the progress tree.
class MissionLocationInstance final : public MissionEntity<EntityInstance, EEntityTypeId_MissionLocation>
{
public:
    EntityInstance* Create(const PropertyReader& block, uint32_t actorWord, uint32_t userWordA, uint32_t userWordB,
                           MissionInstance* mission) override;
};
