/*
 * Sets up the police group of one channel and answers questions about its members and vehicle
 * records. Configure empties the group, then fills the model and weapon lists and the spawn rate,
 * from which the period and first countdown follow. The searches resolve each record through
 * CharacterOf or PositionOf, which cope with a missing control record or vehicle. A vehicle record
 * can outlive its vehicle, so lookups by vehicle or character reject null before comparing.
 */
#include "ai/pursuit/police/PoliceResponseGroup.h"

#include "ai/common/AiControlRecord.h"
#include "vehicles/bodies/VehicleBody.h"

#include <cmath>
#include <cstdint>

namespace
{
constexpr int32_t kThenCarModel = 45;
constexpr int32_t kNowCarModel = 11;
constexpr int32_t kHeavyCarModel = 89;
constexpr int32_t kThenWeapon = 0;
constexpr int32_t kNowWeapon = 7;
constexpr float kChannel0Rate = 0.7f;
constexpr uint32_t kChannel0Vehicles = 3;
constexpr float kChannel0Factor = 2.0f;
constexpr float kChannel1Factor = 8.0f;

float DistanceSq4(const Vector4& a, const Vector4& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    const float dw = a.w - b.w;
    return dx * dx + dy * dy + dz * dz + dw * dw;
}

/// The records of a list whose position lies within the radius: up to max written, all counted.
template <typename List, typename Record>
uint32_t CollectNear(const List& list, const Vector4& position, float radius, Record** out, uint32_t max)
{
    uint32_t found = 0;
    for (Record* const record : list)
    {
        // Written as a negated comparison so that a distance that is not a number is skipped too.
        if (!(DistanceSq4(PoliceResponseGroup::PositionOf(*record), position) <= radius * radius))
            continue;
        // A null out only counts. The result can exceed max: seven found with room for five writes
        // five and returns seven, so callers must bound their loops.
        if (out != nullptr && found < max)
            out[found] = record;
        ++found;
    }
    return found;
}
} // namespace

void PoliceResponseGroup::Configure(int32_t channel, bool eraNow, PoliceResponse* owner)
{
    // Has to come first, while the previous owner and the old lists are still in place.
    ClearGroup();
    m_owner = owner;
    m_channel = channel;
    m_vehicleCount = 0;
    m_heavyVehicleCount = 0;
    m_characterModels = ModelList{};
    m_vehicleModels = ModelList{};
    m_heavyVehicleModels = ModelList{};
    m_paintIndices = ModelList{};
    m_weapons = ModelList{};
    // Seeding again makes each configured group draw the same sequence.
    m_random.Seed(kRandomSeed);
    if (channel == 0)
    {
        m_spawnKind = kChannel0SpawnKind;
        m_maxVehicles = kChannel0Vehicles;
        m_aiFactor = kChannel0Factor;
        m_vehicleModels.PushBack(eraNow ? kNowCarModel : kThenCarModel);
        m_heavyVehicleModels.PushBack(kHeavyCarModel);
        m_weapons.PushBack(eraNow ? kNowWeapon : kThenWeapon);
        SetSpawnRate(kChannel0Rate);
    }
    else
    {
        m_spawnKind = kChannel1SpawnKind;
        m_maxVehicles = 0;
        m_aiFactor = kChannel1Factor;
        SetSpawnRate(0.0f);
    }
    // Must follow SetSpawnRate, which derives the period: channel 0 waits 1440 / 0.7, cut to 2057
    // steps, and channel 1 starts at 1.
    m_spawnCountdown = m_spawnPeriod;
}

int32_t PoliceResponseGroup::SpawnPeriodFor(float rate)
{
    // The negated test also catches a rate that is not a number.
    if (!(rate > 0.0f))
        return 1;
    const double period = static_cast<double>(kSpawnSteps) / static_cast<double>(rate);
    // Checked before the cast, because converting a double outside the range of int32_t is
    // undefined. A rate of 0.0000001 ends here.
    if (!(period < static_cast<double>(INT32_MAX)))
        return INT32_MAX;
    // Rates above 1440 would truncate to 0, so the period is held at one step.
    return period < 1.0 ? 1 : static_cast<int32_t>(period);
}

// The countdown already running is not touched; the new period alone changes.
void PoliceResponseGroup::SetSpawnRate(float rate)
{
    m_spawnRate = rate;
    m_spawnPeriod = SpawnPeriodFor(rate);
}

bool PoliceResponseGroup::AddTo(ModelList& list, int32_t value)
{
    return list.PushBack(value);
}

bool PoliceResponseGroup::RemoveFrom(ModelList& list, int32_t value)
{
    return list.Erase(list.Find(value)) != nullptr;
}

VehicleBody* PoliceResponseGroup::GetVehicle(uint32_t index) const
{
    // Index counts down only on records with a vehicle: with a vehicle, none, and a vehicle, index
    // 1 gives the third record's.
    for (const PoliceDataRecordB* const record : m_vehicles)
    {
        if (record->m_vehicle == nullptr)
            continue;
        if (index == 0)
            return record->m_vehicle;
        --index;
    }
    return nullptr;
}

PoliceDataRecordB* PoliceResponseGroup::FindVehicleRecord(const VehicleBody* vehicle) const
{
    // Parked records hold a null vehicle and would otherwise match.
    if (vehicle == nullptr)
        return nullptr;
    for (PoliceDataRecordB* const record : m_vehicles)
        if (record->m_vehicle == vehicle)
            return record;
    return nullptr;
}

PoliceDataRecordA* PoliceResponseGroup::FindMember(const CharacterInterface* character) const
{
    // CharacterOf answers null for some members, so a null argument would find one of them.
    if (character == nullptr)
        return nullptr;
    for (PoliceDataRecordA* const member : m_members)
        if (CharacterOf(*member) == character)
            return member;
    return nullptr;
}

CharacterInterface* PoliceResponseGroup::CharacterOf(const PoliceDataRecordA& member)
{
    const AiControlRecord* const control = member.m_control;
    // The character is used only when the kind says the control record describes one.
    return control != nullptr && control->m_kind == EAiControlKind_Character ? control->m_character : nullptr;
}

Vector4 PoliceResponseGroup::PositionOf(const PoliceDataRecordA& member)
{
    return member.m_control != nullptr ? member.m_control->GetPosition() : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

float PoliceResponseGroup::HeadingOf(const PoliceDataRecordA& member)
{
    return member.m_control != nullptr ? member.m_control->GetHeading() : 0.0f;
}

Vector4 PoliceResponseGroup::PositionOf(const PoliceDataRecordB& record)
{
    if (record.m_vehicle != nullptr)
        return record.m_vehicle->GetPositionValue();
    return record.m_wheelman != nullptr ? PositionOf(*record.m_wheelman) : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

uint32_t PoliceResponseGroup::CollectMembersNear(const Vector4& position, float radius, PoliceDataRecordA** out,
                                                 uint32_t max) const
{
    return CollectNear(m_members, position, radius, out, max);
}

uint32_t PoliceResponseGroup::CollectVehicleRecordsNear(const Vector4& position, float radius, PoliceDataRecordB** out,
                                                        uint32_t max) const
{
    return CollectNear(m_vehicles, position, radius, out, max);
}

uint32_t PoliceResponseGroup::MarkerFlags(const PoliceDataRecordA& member, bool alerted) const
{
    uint32_t flags = 0;
    // Markers of channel 1 carry the alerted flag whatever the argument says.
    if (m_channel != 0 || alerted)
        flags |= kMarkerFlagAlerted;
    if (member.m_state == EPoliceMemberState_OnFoot)
        flags |= kMarkerFlagOnFoot;
    return flags;
}

void PoliceResponseGroup::HastenSpawn()
{
    // Gives 360 to 719 steps. The comparison below means a spawn already due sooner is never put
    // off.
    const int32_t sooner = kHastenBase + static_cast<int32_t>(m_random.Next() % static_cast<uint32_t>(kHastenBase));
    if (sooner < m_spawnCountdown)
        m_spawnCountdown = sooner;
}

void PoliceResponseGroup::ForgetVehicle(const void* vehicle)
{
    for (PoliceDataRecordB* const record : m_vehicles)
    {
        if (vehicle == nullptr || record->m_vehicle != vehicle)
            continue;
        record->m_vehicle = nullptr;
        // The count is unsigned, so taking one from 0 would wrap to 255.
        if (m_vehicleCount > 0)
            --m_vehicleCount;
        record->m_gone = 1;
    }
}
