/*
 * Moves driving settings from a node's properties into a pilot's control record, and offers small
 * helpers for the chase target, the manager lookup and angles. PilotSettings::Read runs first and
 * notes which keys were found; WriteTo then copies just those values, but writes the flag-driven
 * fields regardless.
 */
#include "missions/nodes/vehicles/VehicleNodeSupport.h"

#include "ai/common/AiControlRecord.h"
#include "ai/common/AiTargetRef.h"
#include "ai/pursuit/behaviours/AiBehaviourManagerService.h"
#include "missions/files/PropertyReader.h"
#include "core/registry/ServiceTable.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

#include <cmath>
#include <numbers>

AiBehaviourManagerService* Behaviours()
{
    return dynamic_cast<AiBehaviourManagerService*>(GetService<AiBehaviourManager>(EWorldService_AiBehaviourManager));
}

void PilotSettings::Read(const PropertyReader& reader)
{
    m_hasSpeed = reader.BindScalar("Speed", m_speed);
    m_hasAcceleration = reader.BindScalar("Acceleration", m_acceleration);
    m_hasTraction = reader.BindScalar("Traction", m_traction);
    // The second spelling is looked up only when the first is absent.
    m_hasThird = reader.BindScalar("Hand of Brel", m_third) || reader.BindScalar("Hand Of Brel", m_third);
    if (!reader.BindFlags("Flags", m_flags))
        m_flags = 0;
}

void PilotSettings::WriteTo(AiControlRecord& record, int32_t activeWord) const
{
    if (m_hasSpeed)
        record.m_speed = m_speed;
    if (m_hasAcceleration)
        record.m_accelerationFactor = m_acceleration;
    if (m_hasTraction)
        record.m_tractionFactor = m_traction;
    if (m_hasThird)
        record.m_thirdFactor = m_third;
    // These fields have no "has" guard: without "Flags" the word is 0, which clears traffic
    // following and the whole road-class mask in the record.
    record.m_trafficFollow = (m_flags & kTrafficFollowFlag) != 0 ? 1 : 0;
    uint8_t roadClasses = 0;
    // Shifts bits 20-24 down to 0-4: flags 0x00500000 (bits 20 and 22) give the mask 0x05.
    for (uint32_t bit = 0; bit < kRoadClassFlagCount; ++bit)
        if ((m_flags & (kFirstRoadClassFlag << bit)) != 0)
            roadClasses = uint8_t(roadClasses | (1u << bit));
    record.m_roadClassMask = roadClasses;
    record.m_handlingMode = activeWord;
}

void WriteGotoTargetOptions(AiPursuitTargetRef& target, uint32_t flags)
{
    constexpr uint32_t kChaseFlag = 1u << 16;
    constexpr uint32_t kCloseInFlag = 1u << 17;
    // Both options are cleared first, so a target used before does not keep an old one; its other
    // flag bits stay.
    uint8_t value = uint8_t(target.m_flags & ~(EPursuitTargetFlag_Chase | EPursuitTargetFlag_CloseIn));
    if ((flags & kChaseFlag) != 0)
        value = uint8_t(value | EPursuitTargetFlag_Chase);
    if ((flags & kCloseInFlag) != 0)
        value = uint8_t(value | EPursuitTargetFlag_CloseIn);
    target.m_flags = value;
}

float WrapAngle(float angle)
{
    constexpr float pi = std::numbers::pi_v<float>;
    // fmod keeps the sign and leaves less than a full turn, so one correction is enough: 3.5
    // becomes 3.5 - 6.283 = -2.783.
    angle = std::fmod(angle, 2.0f * pi);
    if (angle > pi)
        angle -= 2.0f * pi;
    else if (angle < -pi)
        angle += 2.0f * pi;
    return angle;
}
