#pragma once

#include "ai/pursuit/police/OffenceTables.h"

#include <array>
#include <cstdint>

class CharacterInterface;
struct AiPursuitTargetRef;

/// How wanted an offender is on one pursuit channel, and what the police know of it.
struct FelonyChannel
{
    static constexpr float kNoPoliceDistanceSq = 999999.0f;

    AiPursuitTargetRef* m_pursuitTarget = nullptr;
    float m_vehicleFelony = 0.0f;
    float m_drivingFelony = 0.0f;
    float m_footFelony = 0.0f;
    float m_recognition = 0.0f;
    float m_nearestPoliceDistanceSq = kNoPoliceDistanceSq;
    uint16_t m_felonyTicks = 0;
    uint16_t m_searchTimer = 0;
    uint8_t m_priority = 0;
    uint8_t m_seen = 0;
    uint8_t m_near = 0;
    uint8_t m_pursued = 0;
    uint8_t m_offenceMark = 0;
    uint8_t m_active = 0;
    uint8_t m_anonymous = 0;
    uint8_t m_ignored = 0;

    float GetFelony() const { return m_drivingFelony + m_footFelony; }
    /// What the police act on: the vehicle's felony while anonymous, else the offender's own.
    float GetPerceivedFelony() const { return m_anonymous != 0 ? m_vehicleFelony : GetFelony(); }
};

/// One tracked character: its two channels, its offence events and what the road checks found.
struct OffenderRecord
{
    static constexpr int32_t kChannelCount = 2;

    CharacterInterface* m_character = nullptr;
    std::array<FelonyChannel, kChannelCount> m_channels{};
    std::array<OffenceEvent, kTrafficOffenceCount> m_trafficOffences{};
    std::array<OffenceEvent, kFootOffenceCount> m_footOffences{};
    std::array<OffenceEvent, kVehicleAssaultOffenceCount> m_vehicleAssaultOffences{};
    uint8_t m_onFoot = 0;
    uint8_t m_forcedEntry = 0;
    uint8_t m_onSection = 0;
    uint8_t m_wrongWay = 0;
    uint16_t m_contactCooldown = 0;

    /// Channel 0's seen or near: the police witness what this offender does.
    bool IsWitnessed() const { return m_channels[0].m_seen != 0 || m_channels[0].m_near != 0; }
    OffenceEvent* Events(EOffenceTable table)
    {
        switch (table)
        {
        case EOffenceTable_Traffic:
            return m_trafficOffences.data();
        case EOffenceTable_OnFoot:
            return m_footOffences.data();
        case EOffenceTable_FromVehicle:
            return m_vehicleAssaultOffences.data();
        }
        return nullptr;
    }
};

/// The three rows of the police mode: spawning, unit counts by felony, pursuit speed and what the
/// spawner may bring.
struct PoliceModeParameters
{
    float m_spawnRate;
    float m_level2;
    float m_level3;
    float m_level4;
    float m_pursuitSpeed;
    float m_aiFactor;
    float m_heavyVehicleFelony;
    float m_policeUnitFelony;
};

inline constexpr std::array<PoliceModeParameters, 3> kPoliceModeParameters{{
    {0.7f, 0.9f, 1.1f, 1.1f, 36.0f, 2.0f, 0.8f, 0.9f},
    {0.8f, 0.7f, 1.1f, 1.1f, 41.0f, 1.66f, 0.73f, 0.85f},
    {0.9f, 0.5f, 0.9f, 1.1f, 54.0f, 1.1f, 0.66f, 0.8f},
}};

/// The police mode for the mission being played: 2 for the listed missions, else 0.
int32_t PoliceModeForMission(int32_t missionId);
