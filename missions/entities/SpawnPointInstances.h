#pragma once

// Points where a mission brings police in: a cop spawn asks the police to place an officer or a
// police car at it.
#include "missions/entities/MissionEntity.h"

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
