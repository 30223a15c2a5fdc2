#include "ai/pursuit/driving/VehicleAi.h"

#include "ai/common/AiControlRecord.h"
#include "ai/pursuit/manager/VehicleAiGroup.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "world/WorldServiceIds.h"

#include <algorithm>

void VehicleAi::Initialise(AiControlRecord* record, const VehicleAiShared& shared)
{
    m_record = record;
    m_shared = shared;
}

void VehicleAi::Update(bool plan, bool follow, bool proxy, bool drive)
{
    m_lastWork = {plan, follow, proxy, drive};
    for (uint32_t i = 0; i < EWork_Count; ++i)
        m_workCounts[i] += m_lastWork[i] ? 1u : 0u;
}

void VehicleAi::SetOrder(const PursuitOrder& order)
{
    m_order = order;
    m_hasOrder = true;
}

void VehicleAi::LeaveGroup(bool reset)
{
    if (m_group != nullptr)
        m_group->Leave(this);
    m_group = nullptr;
    if (!reset)
        return;
    ClearPlans();
    m_target = nullptr;
}

void VehicleAi::ClearPlans()
{
    m_hasOrder = false;
    ++m_planResets;
}

void VehicleAi::ClearRoute()
{
    ++m_routeResets;
}

Vector4 VehicleAi::GetPosition() const
{
    return m_record != nullptr ? m_record->GetPosition() : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

void VehicleAi::SetRouteSet(const Vector4* points, uint32_t count)
{
    m_shared.m_routeSet = points;
    m_shared.m_routeSetCount = count;
}

bool VehicleAi::AddAvoidTarget(AiTargetRef* target)
{
    if (target == nullptr)
        return false;
    const auto end = m_avoid.begin() + m_avoidCount;
    if (std::find(m_avoid.begin(), end, target) != end)
        return true;
    if (m_avoidCount >= kAvoidCapacity)
        return false;
    m_avoid[m_avoidCount++] = target;
    return true;
}

void VehicleAi::RemoveAvoidTarget(AiTargetRef* target)
{
    const auto end = m_avoid.begin() + m_avoidCount;
    const auto kept = std::remove(m_avoid.begin(), end, target);
    m_avoidCount = static_cast<uint32_t>(kept - m_avoid.begin());
}

static const StaticRegistration s_registration{[] {
    DeclarePooledType<VehicleAi>(EWorldPool_VehicleAi);
    RegisterObjectType(&CreateInPool<VehicleAi, EWorldPool_VehicleAi>, EObjectType_VehicleAi);
}};
