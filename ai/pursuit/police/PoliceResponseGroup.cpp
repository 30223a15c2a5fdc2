#include "ai/pursuit/police/PoliceResponseGroup.h"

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
} // namespace

void PoliceResponseGroup::Configure(int32_t channel, bool eraNow)
{
    *this = PoliceResponseGroup{};
    m_channel = channel;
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
    m_spawnCountdown = m_spawnPeriod;
}

int32_t PoliceResponseGroup::SpawnPeriodFor(float rate)
{
    if (!(rate > 0.0f))
        return 1;
    const double period = static_cast<double>(kSpawnSteps) / static_cast<double>(rate);
    if (!(period < static_cast<double>(INT32_MAX)))
        return INT32_MAX;
    return period < 1.0 ? 1 : static_cast<int32_t>(period);
}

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

void PoliceResponseGroup::Maintain()
{
    if (m_spawnCountdown > 0)
        --m_spawnCountdown;
}

void PoliceResponseGroup::HastenSpawn()
{
    // With nobody on the streets the next spawn may come at once.
    if (GetMemberCount() == 0)
        m_spawnCountdown = 0;
}
