#pragma once

#include "core/maths/Vector4.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "sound/vehicle/EngineSoundSlot.h"
#include "sound/vehicle/VehicleSoundSet.h"

class GameSoundData;
class TrafficAgent;
class VehicleBody;

/// The vehicles' sounds (service 96): full sound sets for the eight vehicles nearest the listener
/// (the player's always among them) and engine slots for the eight nearest virtual traffic agents.
/// Each set and slot is computed on every fifth step, a pair per step; step 0 sends the voices.
class VehicleSoundSets final
{
public:
    static constexpr int kSetCount = 8;
    static constexpr int kSlotCount = 8;
    static constexpr int kMatchSteps = 16;
    static constexpr int kSlotMatchStep = 8;
    static constexpr float kRadius = 90.0f;

    VehicleSoundSets() = default;
    ~VehicleSoundSets() { ReleaseAll(); }
    VehicleSoundSets(const VehicleSoundSets&) = delete;
    VehicleSoundSets& operator=(const VehicleSoundSets&) = delete;

    void Attach(const GameSoundData&) {}
    void Update(const Vector4& listener, int counter);
    void UpdateAt(const Vector4& listener, int counter) { Update(listener, counter); }
    void ReleaseVehicle(const VehicleBody* vehicle);
    void ReleaseEngineSlot(const TrafficAgent* agent);
    void ReleaseAll();
    void StopAll() { ReleaseAll(); }

    void PlayFirstPairedCue(const VehicleBody* vehicle) { PlayCue(vehicle, 0); }
    void PlaySecondPairedCue(const VehicleBody* vehicle) { PlayCue(vehicle, 1); }
    void PlayFirstOccupantCue(const VehicleBody* vehicle) { PlayCue(vehicle, 2); }
    void PlaySecondOccupantCue(const VehicleBody* vehicle) { PlayCue(vehicle, 3); }
    /// The vehicle bodies' coupling cue player: the first or second paired cue of the vehicle's
    /// set in the level's sound sets (service 96), when there are any.
    static void PlayCouplingCue(const VehicleBody& vehicle, bool coupling);

    const VehicleSoundSet& GetSet(int index) const { return m_sets[index]; }
    const EngineSoundSlot& GetSlot(int index) const { return m_slots[index]; }
    /// The set of the vehicle, or null.
    const VehicleSoundSet* FindSet(const VehicleBody* vehicle) const;

private:
    void MatchSets(const Vector4& listener);
    void MatchSlots(const Vector4& listener);
    void PlayCue(const VehicleBody* vehicle, int cue);

    VehicleSoundSet m_sets[kSetCount];
    EngineSoundSlot m_slots[kSlotCount];
    /// The first match comes on the second update: the camera places the listener after the first.
    static constexpr int kFirstMatch = 2;
    int m_countdown = kFirstMatch;
};

TAMSOL_SERVICE_TYPE(EService_VehicleSoundSets, VehicleSoundSets);
