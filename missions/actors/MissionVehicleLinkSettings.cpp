// What a mission vehicle gives each body it links and takes back as it gives the body up: the
// felony the police keep of it, its tint, its damage scales, the doors the mission opened, and the
// damage value it answers while it has no body.
#include "core/registry/ServiceTable.h"
#include "missions/actors/DefaultVehicleSize.h"
#include "missions/actors/MissionVehicle.h"
#include "vehicle_use/VehicleSeats.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleCommands.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

namespace
{
/// The limit indices of the body that hold the mission's damage scales.
constexpr int32_t kImpactSoftnessLimit = 0;
constexpr int32_t kExplosionSoftnessLimit = 1;
constexpr int32_t kImpactFragilityLimit = 3;
constexpr int32_t kBulletSoftnessLimit = 4;
/// The doors, bonnet and boot the open-doors flag swings open, and how far.
constexpr int32_t kOpenedParts[] = {31, 32, 54, 55, 4, 36};
constexpr int32_t kRearDoorLeft = 54;
constexpr int32_t kRearDoorRight = 55;
constexpr float kOpening = 0.9f;
/// The parts a character entering the vehicle opens.
constexpr int32_t kEntryParts[] = {57, 58};
/// The seats with points (0-7) and the node kind of the model's seat points.
constexpr int32_t kLastSeat = 7;
constexpr uint16_t kSeatPointKind = 3;

PoliceResponse* Police()
{
    return GetService<PoliceResponse>(EWorldService_PoliceResponse);
}

void OpenBodyPart(VehicleBody& body, int32_t part)
{
    SwingVehiclePart(body, part, kOpening, kOpening, 0.0f);
}
} // namespace

void MissionVehicleBase::GiveFelonyToPolice()
{
    PoliceResponse* const police = Police();
    if (police == nullptr)
        return;
    for (int32_t channel = 0; channel < 2; ++channel)
        if (m_felony[channel] != 0.0f)
            police->SetVehicleFelony(m_body, m_felony[channel], channel);
}

void MissionVehicleBase::TakeFelonyFromPolice()
{
    if (const PoliceResponse* const police = Police())
        for (int32_t channel = 0; channel < 2; ++channel)
            m_felony[channel] = police->GetFelony(m_body, channel);
}

void MissionVehicleBase::ApplyMissionSettings()
{
    VehicleBody& body = *m_body;
    body.SetLimit(kImpactSoftnessLimit, m_settings.m_impactSoftness);
    body.SetLimit(kExplosionSoftnessLimit, m_settings.m_explosionSoftness);
    body.SetLimit(kImpactFragilityLimit, m_settings.m_impactFragility);
    body.SetLimit(kBulletSoftnessLimit, m_settings.m_bulletSoftness);
    if (m_settings.m_tint != -1)
        body.SetPaint(m_settings.m_tint);
    if (m_settings.m_openPart54)
        OpenBodyPart(body, kRearDoorLeft);
    if (m_settings.m_openPart55)
        OpenBodyPart(body, kRearDoorRight);
}

void MissionVehicleBase::OpenEntryParts()
{
    if (m_body != nullptr)
        for (const int32_t part : kEntryParts)
            OpenBodyPart(*m_body, part);
}

void MissionVehicleBase::OpenDoorsOfBody()
{
    for (const int32_t part : kOpenedParts)
        OpenBodyPart(*m_body, part);
}

void MissionVehicleBase::CaptureMissionSettings()
{
    const VehicleBody& body = *m_body;
    m_settings.m_impactSoftness = body.GetLimitOf(kImpactSoftnessLimit);
    m_settings.m_explosionSoftness = body.GetLimitOf(kExplosionSoftnessLimit);
    m_settings.m_impactFragility = body.GetLimitOf(kImpactFragilityLimit);
    m_settings.m_bulletSoftness = body.GetLimitOf(kBulletSoftnessLimit);
    m_settings.m_tint = body.GetPaint();
    m_keptDamage = m_body->GetDamage();
}

void MissionVehicleBase::SetScale(float& kept, int32_t limit, float value)
{
    kept = value;
    if (m_body != nullptr)
        m_body->SetLimit(limit, value);
}

void MissionVehicleBase::SetImpactSoftness(float value)
{
    SetScale(m_settings.m_impactSoftness, kImpactSoftnessLimit, value);
}

void MissionVehicleBase::SetExplosionSoftness(float value)
{
    SetScale(m_settings.m_explosionSoftness, kExplosionSoftnessLimit, value);
}

void MissionVehicleBase::SetBulletSoftness(float value)
{
    SetScale(m_settings.m_bulletSoftness, kBulletSoftnessLimit, value);
}

void MissionVehicleBase::SetImpactFragility(float value)
{
    SetScale(m_settings.m_impactFragility, kImpactFragilityLimit, value);
}

void MissionVehicleBase::SetTint(int32_t tint)
{
    if (tint == -1)
        return;
    m_settings.m_tint = tint;
    if (m_body != nullptr)
        m_body->SetPaint(tint);
}

Matrix44 MissionVehicleBase::IntoVehicleFrame(const Matrix44& matrix) const
{
    Matrix44 inverse;
    inverse.AssignAffineInverse(GetMatrixAt(0));
    return Matrix44::Multiply(matrix, inverse);
}

void MissionVehicleBase::SetLamps(bool on)
{
    if (m_body != nullptr)
        SetVehicleSirenLamps(*m_body, on);
}

Vector4 MissionVehicleBase::GetSeatPoint(int32_t seat) const
{
    // With a body, the seat points of its model; the default size's where it has none.
    const VehicleDefinition* const definition = m_body != nullptr ? m_body->GetDefinition() : nullptr;
    const int32_t node = seat >= 0 && seat <= kLastSeat ? GetSeatPointNode(seat) : -1;
    ModelLocatorQuery query;
    if (definition != nullptr && node >= 0 && definition->GetNthNodeFrame(kSeatPointKind, uint16_t(node), query, 0) &&
        query.m_found != 0)
        return Vector4{query.m_position.x, query.m_position.y, query.m_position.z, 1.0f};
    return DefaultVehicleSize::SeatPoint(seat);
}
