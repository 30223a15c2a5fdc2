#pragma once

#include "ai/pursuit/police/PoliceResponseGroup.h"

class AiControlRecord;
class Character;

/// The steps the group's operations are made of, shared by its spawning, removal, maintenance and
/// event files.
struct PoliceResponseGroup::Impl
{
    /// The character list officers are spawned into for a spawn kind.
    static int32_t CharacterList(int32_t spawnKind);
    /// A character type for an officer (on foot or at the wheel, or a passenger); -1 for none.
    static int32_t PickCharacterType(PoliceResponseGroup& group, bool passenger);
    /// A control record of kind character for the group's channel; null when none is free.
    static AiControlRecord* MakeControl(PoliceResponseGroup& group, CharacterInterface* character);
    /// A member record in the state appended to the members; null (the record not kept) when the
    /// pool or the list is full.
    static PoliceDataRecordA* MakeMember(PoliceResponseGroup& group, AiControlRecord* control, int32_t state);
    /// A character spawned into a seat of the vehicle, a pedestrian freed and the spawn retried
    /// when refused.
    static Character* SpawnSeated(PoliceResponseGroup& group, VehicleBody* vehicle, int32_t seat);
    /// The officer at a seat of a record's vehicle: spawned, tracked, listened to, with control
    /// and member records; the wheelman registered with the vehicle AI. Null, nothing left, on
    /// failure.
    static PoliceDataRecordA* SpawnCrew(PoliceResponseGroup& group, PoliceDataRecordB& record, int32_t seat);
    /// The character of a crew member is put in its seat again (a parked vehicle coming back).
    static bool RespawnCrew(PoliceResponseGroup& group, PoliceDataRecordA& member, VehicleBody* vehicle, int32_t seat);
    /// A police vehicle of the model list (heavy or not) at the position; null when the model is
    /// not loaded or the vehicle system refuses, after freeing traffic up to five times.
    static VehicleBody* MakeVehicle(PoliceResponseGroup& group, const Vector4& position, float heading,
                                    const Vector4& velocity, bool heavy, int32_t model);
    /// A vehicle of the group leaves the world: forgotten by the police, off the hazard roster and
    /// the traffic, released; the live count drops.
    static void LetVehicleGo(PoliceResponseGroup& group, VehicleBody*& vehicle);
    /// The crew member's character leaves the world (the member stays).
    static void DropMemberCharacter(PoliceResponseGroup& group, PoliceDataRecordA& member);
    /// Parking and bringing back a vehicle record.
    static bool Park(PoliceResponseGroup& group, PoliceDataRecordB& record);
    static bool Materialise(PoliceResponseGroup& group, PoliceDataRecordB& record);
    /// One vehicle record's upkeep by its distance to the viewers.
    static void MaintainVehicle(PoliceResponseGroup& group, PoliceDataRecordB& record, const Vector4* viewers,
                                uint32_t viewerCount);
    /// A vehicle that is not taken and wrecked, or the crew's police unit destroyed.
    static bool IsWrecked(PoliceResponseGroup& group, const PoliceDataRecordB& record);
    /// What the police unit reports of itself.
    static bool UnitDestroyed(const PoliceUnit& unit);
    /// Some viewer lies within the radius in the ground plane.
    static bool NearViewer(const Vector4* viewers, uint32_t count, const Vector4& position, float radius);
    static uint32_t GatherViewers(Vector4* out, uint32_t max);
    /// The member's character lives.
    static bool IsAlive(const PoliceDataRecordA& member);
    /// The model of a vehicle record's vehicle while it was in the world.
    static int32_t PickModel(PoliceResponseGroup& group, bool heavy);
};
