#pragma once

// The instances built on a shape record ("Primitive"): a volume carried by an entity, a zone that
// sets the sound environment while the player is inside, and a prompt point.
#include "core/input/InputActionHandle.h"
#include "missions/entities/MissionEntity.h"
#include "missions/system/EntityUpdateLists.h"

class SoundEnvironment;
class VolumeEntity;

/// A volume made in `Create` from the shape, the placement and the "Attach To" actor; answers the
/// locatable, positioned and volume interfaces from it.
class AttachedPrimitiveInstance final : public MissionEntity<EntityInstance, EEntityTypeId_AttachedPrimitive>
{
public:
    ~AttachedPrimitiveInstance() override;
    EntityInstance* Create(const PropertyReader& block, uint32_t actorWord, uint32_t userWordA, uint32_t userWordB,
                           MissionInstance* mission) override;
    bool Activate() override;
    void Deactivate() override;
    void* QueryInterface(int32_t kind) override;
    VolumeEntity* GetVolume() const { return m_volume; }

private:
    VolumeEntity* m_volume = nullptr;
};

/// A zone: while the player's character is inside its shape (in world axes about the placement's
/// position), the sound environment takes the zone's preset and depth; leaving puts the default back.
class DepthPrimitiveInstance final : public MissionEntity<EntityInstance, EEntityTypeId_DepthPrimitive>,
                                     private UpdateInterface
{
public:
    ~DepthPrimitiveInstance() override;
    EntityInstance* Create(const PropertyReader& block, uint32_t actorWord, uint32_t userWordA, uint32_t userWordB,
                           MissionInstance* mission) override;
    bool Activate() override;
    void Deactivate() override;
    /// "Type" 0 gives none (-1); 1 to 16 give presets 0 to 15.
    int32_t GetPreset() const { return m_preset; }
    bool IsInside() const { return m_inside; }
    /// Whether the point lies in the shape.
    bool Holds(const Vector4& point) const;
    /// The player's character at the point: inside, the environment takes the preset and depth;
    /// on the first look outside after being inside, it gets its default back.
    void HearPlayerAt(const Vector4& point, SoundEnvironment& environment);

private:
    void Update() override;

    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    ShapeRecord m_shape;
    float m_depth = 1.0f;
    int32_t m_preset = -1;
    bool m_inside = false;
    bool m_active = false;
};

/// A prompt point: while active it has an update and a draw entry; it shows nothing (no operation
/// asks it to).
class PrimitiveInstance final : public MissionEntity<EntityInstance, EEntityTypeId_Primitive>, private UpdateInterface
{
public:
    PrimitiveInstance();
    ~PrimitiveInstance() override;
    EntityInstance* Create(const PropertyReader& block, uint32_t actorWord, uint32_t userWordA, uint32_t userWordB,
                           MissionInstance* mission) override;
    bool Activate() override;
    void Deactivate() override;

private:
    Matrix44 m_matrix = Matrix44::Identity();
    ShapeRecord m_shape;
    InputActionHandle m_select;
    bool m_active = false;
};
