#pragma once

// What the aim reads of a mission's prop or gadget (the props' target list, kind 11) and of the
// police unit an AI spawn point made (kind 12): where it is, whether it is destroyed or how damaged,
// and the static item a line of sight to it may meet.
#include "core/app/seams/TargetableObject.h"
#include "core/maths/PositionedObject.h"
#include "world/seams/SimulationSeams.h"

/// A prop or gadget: destroyed once its last prop event was a knock or a shatter.
template <typename Prop>
class PropAimTarget final : public TargetableObject
{
public:
    explicit PropAimTarget(const Prop& prop) : m_prop(prop) {}
    Vector4 GetTargetPosition() const override { return m_prop.GetPosition(); }
    bool IsTargetDestroyed() const override { return m_prop.IsInState1() || m_prop.IsInState2(); }
    const void* GetTargetStaticItem() const override
    {
        if constexpr (requires(const Prop& prop) { prop.GetStaticItem(); })
            return m_prop.GetStaticItem();
        else
            return nullptr;
    }

private:
    const Prop& m_prop;
};

/// The police unit a spawn point holds (none while the point is inactive).
class SpawnedUnitTarget final : public TargetableObject
{
public:
    explicit SpawnedUnitTarget(PoliceUnit* const& unit) : m_unit(unit) {}
    Vector4 GetTargetPosition() const override
    {
        PositionedObject* const placed = m_unit != nullptr ? m_unit->GetPositionedObject() : nullptr;
        return placed != nullptr ? placed->GetPositionValue() : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    }
    float GetTargetDamage() const override { return m_unit != nullptr ? m_unit->GetDamage() : 0.0f; }

private:
    PoliceUnit* const& m_unit;
};
