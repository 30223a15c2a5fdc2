#pragma once

// Points where a mission brings police in: an AI spawn point makes a police unit of its own and
// keeps it while active; a cop spawn asks the police to place an officer or a police car at it.
#include "missions/entities/MissionEntity.h"
#include "missions/entities/MissionEntityTargets.h"

class PoliceUnit;

class AiSpawnPointInstance final : public MissionEntity<SpawnedUnitSource, EEntityTypeId_AiSpawnPoint>,
                                   private LocatableInterface
{
public:
    /// The "Type" whose unit is started with its flag set.
    static constexpr int32_t kFlaggedType = 1;
    /// The blip target list of a spawned police unit.
    static constexpr int32_t kBlipKind = 12;

    /// Lowers the police's dispatch suppression when this point raised it.
    ~AiSpawnPointInstance() override;
    /// Holds the police's ambient dispatch back while the point lives (when there are police).
    EntityInstance* Create(const PropertyReader& block, uint32_t actorWord, uint32_t userWordA, uint32_t userWordB,
                           MissionInstance* mission) override;
    /// Makes and starts the unit once (the police's own first unit goes); answers whether active.
    bool Activate() override;
    void Deactivate() override;
    void* QueryInterface(int32_t kind) override
    {
        return kind == EInterfaceKind_Locatable ? static_cast<LocatableInterface*>(this) : nullptr;
    }
    PositionedObject* GetSpawnedObject() override;
    PoliceUnit* GetUnit() const { return m_unit; }
    bool IsActive() const { return m_active; }

private:
    Vector4 GetPosition() const override { return m_matrix.m_rows[3]; }

    Matrix44 m_matrix = Matrix44::Identity();
    int32_t m_type = 0;
    PoliceUnit* m_unit = nullptr;
    bool m_active = false;
    /// What the aim reads of its unit on the spawned units' target list.
    SpawnedUnitTarget m_aimTarget{m_unit};
    bool m_raisedSuppression = false;
};

class CopSpawnInstance final : public MissionEntity<EntityInstance, EEntityTypeId_CopSpawn>
{
public:
    enum ECopType : int32_t
    {
        ECopType_None = 0,
        ECopType_OfficerOnFoot = 1,
        ECopType_Vehicle = 2,
        ECopType_VehicleAlternate = 3,
    };
    static constexpr uint32_t kFlagActivateOnCreate = 1u << 0;

    EntityInstance* Create(const PropertyReader& block, uint32_t actorWord, uint32_t userWordA, uint32_t userWordB,
                           MissionInstance* mission) override;
    /// Places what the "Cop Type" names at the placement, facing its forward direction; answers true.
    bool Activate() override;
    int32_t GetCopType() const { return m_copType; }

private:
    Matrix44 m_matrix = Matrix44::Identity();
    int32_t m_copType = ECopType_None;
    uint32_t m_flags = 0;
};
