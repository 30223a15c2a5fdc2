#pragma once

// A pickup a mission puts down: a collectable at the collectables' manager, at its placement or
// carried by another instance.
#include "missions/entities/MissionEntity.h"

class PickupInstance final : public MissionEntity<EntityInstance, EEntityTypeId_Pickup>, private LocatableInterface
{
public:
    static constexpr uint32_t kFlagMakeOnCreate = 1u << 0;
    /// Kept and given to the collectable.
    static constexpr uint32_t kFlagOption = 1u << 16;
    /// The asset type of a collectable the player keeps for good: one taken already is not put down
    /// again.
    static constexpr int32_t kKeptCollectable = 6;

    ~PickupInstance() override;
    EntityInstance* Create(const PropertyReader& block, uint32_t actorWord, uint32_t userWordA, uint32_t userWordB,
                           MissionInstance* mission) override;
    /// Makes the collectable when none exists; answers true (also when it was taken already).
    bool Activate() override;
    void Deactivate() override;
    void* QueryInterface(int32_t kind) override
    {
        return kind == EInterfaceKind_Locatable ? static_cast<LocatableInterface*>(this) : nullptr;
    }
    uint32_t GetCollectable() const { return m_collectable; }
    /// Where the collectable is put down: the placement, or the carrier's world matrix times the
    /// placement's offset.
    Matrix44 GetWorldMatrix() const;

private:
    Vector4 GetPosition() const override;
    void MakeCollectable();

    Matrix44 m_matrix = Matrix44::Identity();
    int32_t m_assetType = -1;
    float m_value = 0.0f;
    float m_respawnTime = 0.0f;
    uint32_t m_flags = 0;
    EntityInstance* m_attached = nullptr;
    uint32_t m_collectable = 0;
};

/// The world matrix of an offset carried by an instance: the carrier's world matrix (or its position)
/// times the offset; the offset alone when the carrier has no position.
Matrix44 CarriedOffset(EntityInstance* carrier, const Matrix44& offset);
/// An attached object's offset as the data stores it: x and z mirrored, turned back once as read.
Matrix44 OffsetAsRead(const Matrix44& stored);
