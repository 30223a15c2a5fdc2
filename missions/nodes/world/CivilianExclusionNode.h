#pragma once

// MNTYPE_CIVILIANEXCLUSION: keeps traffic out of a volume while it runs, by holding the volume on
// the hazard roster as a mission object.
#include "missions/graph/MissionNode.h"

#include <cstdint>

class EntityInstance;
class PositionedObject;

class CivilianExclusionNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 284;

    ~CivilianExclusionNode() override;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    /// Follows the volume when its positioned object changes.
    int32_t Poll() override;
    void OnStop() override;

    /// The object held on the roster, or null.
    const PositionedObject* GetHeld() const { return m_held; }

private:
    PositionedObject* CurrentObject() const;
    void Hold(PositionedObject* object);
    void Release();

    EntityInstance* m_volume = nullptr;
    PositionedObject* m_held = nullptr;
};
