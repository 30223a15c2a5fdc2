/*
 * Runs the per-update thinking of the tracked on-foot officers: obstacles, speech, steering,
 * movement and recovery from being blocked. Update first builds the obstacles common to the
 * officers and picks who may speak, then handles the records one by one. For each record a
 * behaviour or the boarding walk fills a steering request, running escapes override it, and
 * FootControlStep carries it out. The result of that step feeds the speech choice and the escape
 * for the next update. The obstacle array is shared: its front part stays fixed during an update,
 * while the rest is rewritten for each officer.
 */
#include "ai/population/onfoot/OnFootOfficerAi.h"

#include "ai/population/onfoot/FootControlStep.h"
#include "ai/population/onfoot/OnFootOfficerChecks.h"
#include "ai/population/onfoot/OnFootTargetGroup.h"
#include "ai/population/onfoot/OnFootSteeringShared.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/app/seams/TargetableObject.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "sound/game/CharacterSoundBank.h"
#include "vehicle_use/SeatDoors.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"

#include <cmath>

namespace
{
using namespace OnFootSteeringShared;
using namespace OnFootOfficerChecks;
constexpr int32_t kSpeechBase = 15;
constexpr int32_t kSpeechSpread = 120;
constexpr uint32_t kMaxPedestrians = 32;
constexpr float kAlive = 0.00001f;
constexpr float kBoardingVehicleSpeed = 0.1f;
constexpr float kInstantEntryReach = 20.0f;
constexpr float kCharacterCameraMargin = 0.5f;
constexpr float kVehicleCameraMargin = 1.0f;
constexpr int32_t kEscapeSteps = 10;
constexpr float kEscapeKeep = 0.9f;
constexpr int32_t kEscapeChainLimit = 4;
constexpr int32_t kEscapeTimer = 120;
constexpr int32_t kStuckLimit = 16;
constexpr float kStepsPerSecond = 120.0f;
constexpr float kFastTarget = 0.9f;

// Categories start at 1 because UpdateRecord uses 0 for saying nothing.
enum ESpeech : int32_t
{
    ESpeech_Chase = 1,
    ESpeech_Bumped = 2,
    ESpeech_TargetDown = 3,
    ESpeech_Gathering = 4,
    ESpeech_TargetInVehicle = 5,
    ESpeech_TargetArmed = 6,
    ESpeech_TargetFast = 7,
};

CharacterSoundBank* Voices()
{
    return GetService<CharacterSoundBank>(EService_CharacterSoundBank);
}

bool IsSpeaking(const CharacterInterface& character)
{
    const CharacterSoundBank* const voices = Voices();
    return voices != nullptr && voices->IsVoiceActiveFor(&character);
}

/// Boarding: walks round to the seat's door while the vehicle stands and the door opens; answers
/// false when the approach cannot run.
bool UpdateBoarding(FootCharacterRecord& record, const Vector4& position, float heading, FootSteerRequest& out,
                    bool& instantEntry)
{
    VehicleBody* const vehicle = record.m_seatVehicle;
    // Answering false sends UpdateRecord back to the ordinary behaviour for this update. The test
    // runs again on the next one, so boarding resumes once the vehicle is slow enough and the door
    // can open.
    if (vehicle == nullptr || vehicle->GetSpeed() >= kBoardingVehicleSpeed || !CanOpenDoor(vehicle, record.m_seat))
        return false;
    Vector4 vehiclePosition;
    vehicle->GetPosition(vehiclePosition);
    const float dx = vehiclePosition.x - position.x;
    const float dz = vehiclePosition.z - position.z;
    // The character may skip the walk only when neither it nor the vehicle is in view and they are
    // within 20 on the ground plane. The steering request stays untouched, so it asks for standing
    // still.
    if (!IsInFrontOfCamera(position, kCharacterCameraMargin) &&
        !IsInFrontOfCamera(vehiclePosition, kVehicleCameraMargin) &&
        dx * dx + dz * dz <= kInstantEntryReach * kInstantEntryReach)
    {
        instantEntry = true;
        return true;
    }
    ApproachVehicle shape;
    vehicle->GetMatrix(shape.m_frame);
    shape.m_width = vehicle->GetWidth();
    shape.m_length = vehicle->GetLength();
    const Vector4 door = SeatApproachPointInWorld(record.m_seat, vehicle, nullptr, 0);
    bool done = false;
    // The progress of the walk lives in record.m_approach, so it carries over between updates.
    if (!ApproachVehicleDoor(position, heading, shape, door, false, GetVehicleHeading(vehicle), record.m_approach, out,
                             done))
        return false;
    return true;
}
} // namespace

void OnFootOfficerAi::AddObstacle(const CharacterInterface* character)
{
    // Characters in or using a vehicle are not added as persons, and once the array is full
    // further characters are dropped. The order of the calls therefore decides who gets a slot.
    if (character == nullptr || m_obstacleCount >= kMaxObstacles || IsInVehicleOrUsingOne(*character))
        return;
    m_obstacles[m_obstacleCount].SetPerson(CharacterPosition(*character));
    // Owners share the index of their obstacle, so both arrays must be written before the count
    // grows.
    m_obstacleOwners[m_obstacleCount] = character;
    ++m_obstacleCount;
}

void OnFootOfficerAi::BuildObstacles()
{
    m_obstacleCount = 0;
    if (GameWorld* const world = GameWorld::Get())
        if (PlayerObject* const player = world->GetPlayer(0))
            AddObstacle(player->GetCharacter());
    if (const auto* const pedestrians = GetService<PedestrianManager>(EWorldService_PedestrianManager))
    {
        TargetableObject* found[kMaxPedestrians] = {};
        const uint32_t count = pedestrians->CopyPedestrians(found);
        // The second bound keeps the loop inside the local array even if the returned count is
        // larger.
        for (uint32_t i = 0; i < count && i < kMaxPedestrians; ++i)
            if (found[i] != nullptr)
                AddObstacle(found[i]->GetTargetCharacter());
    }
    for (FootTargetGroup& group : m_targetGroups)
    {
        if (!group.m_used)
            continue;
        AddObstacle(TargetCharacterOf(group));
        UpdateTargetFormation(group);
    }
    // Marks the end of the shared part. UpdateRecord also relies on it to tell the player,
    // pedestrians and targets from fellow officers.
    m_baseObstacleCount = m_obstacleCount;
}

// Gives at most one officer the turn to speak, and for this update only. The countdown stands
// still while a tracked character is speaking, so the pause is counted from the end of the speech.
void OnFootOfficerAi::PickSpeechTurn()
{
    m_speechTurn = nullptr;
    for (uint32_t i = 0; i < m_recordCount; ++i)
        if (m_records[i]->m_character != nullptr && IsSpeaking(*m_records[i]->m_character))
            return;
    if (m_speechCountdown > 0)
        --m_speechCountdown;
    if (m_speechCountdown > 0)
        return;
    // Nobody tracked: the countdown waits at 0 for the first officer.
    if (m_recordCount == 0)
        return;
    // The zero check above also guards this modulo. The turn is only a chance: UpdateRecord may
    // still find nothing for the officer to say.
    m_speechTurn = m_records[m_random.Next() % m_recordCount];
    m_speechCountdown = DrawCount(kSpeechBase, kSpeechSpread, m_random);
}

void OnFootOfficerAi::Update(uint32_t stepPhase, bool eraNow)
{
    if (stepPhase != 0)
        return;
    // Stored before the records are handled, which also receive the value as an argument.
    m_eraNow = eraNow;
    BuildObstacles();
    PickSpeechTurn();
    for (uint32_t i = 0; i < m_recordCount; ++i)
    {
        FootCharacterRecord& record = *m_records[i];
        // Drops the officers added for the previous record and keeps the shared front part. The
        // loop below skips the officer itself, which would otherwise stand inside its own
        // obstacle.
        m_obstacleCount = m_baseObstacleCount;
        for (uint32_t j = 0; j < m_recordCount; ++j)
            if (j != i && m_records[j]->m_character != nullptr)
                AddObstacle(m_records[j]->m_character);
        UpdateRecord(record, eraNow);
    }
}

namespace
{
/// An escape along the side of the blocking direction nearer the desired one.
void SetUpEscape(FootCharacterRecord& record, const Vector4& blocking, const Vector4& desired)
{
    // The two perpendiculars of the blocking direction. For blocking (0, 0, 1) they are (-1, 0, 0)
    // and (1, 0, 0); a desired (0.6, 0, 0.8) scores -0.6 and 0.6, so right wins. A head-on tie
    // goes left.
    const Vector4 left{-blocking.z, 0.0f, blocking.x, 0.0f};
    const Vector4 right{blocking.z, 0.0f, -blocking.x, 0.0f};
    const Vector4 side = left.Dot3(desired) >= right.Dot3(desired) ? left : right;
    // A running escape within about 26 degrees of the new side is left alone, so repeated contact
    // with the same obstacle neither restarts its countdown nor lengthens the chain.
    if (record.m_escapeCountdown > 0 && record.m_escapeDirection.Dot3(side) > kEscapeKeep)
        return;
    // A hit after the last escape has run out starts a new chain.
    if (record.m_escapeCountdown == 0)
        record.m_escapeChain = 0;
    record.m_escapeDirection = side;
    record.m_escapeMoveKind = EFootMoveKind_Walk;
    record.m_escapeCountdown = kEscapeSteps;
    // Only an escape that replaces one still running lengthens the chain. The fifth in a row makes
    // the count 5 > 4, and the officer is then held standing by the timer instead of turning from
    // side to side.
    if (++record.m_escapeChain > kEscapeChainLimit)
    {
        record.m_escapeChain = 0;
        record.m_stuckDirection = side;
        record.m_escapeTimer = kEscapeTimer;
    }
}
} // namespace

// Takes one officer through an update. The steering overrides must come before the control input
// is filled, since the input takes its steering there, and the hit index in the result is valid
// only until the obstacle array is refilled for the next record.
void OnFootOfficerAi::UpdateRecord(FootCharacterRecord& record, bool eraNow)
{
    CharacterInterface* const character = record.m_character;
    if (character == nullptr)
        return;
    const Vector4 position = CharacterPosition(*character);
    const float heading = character->GetHeading();
    const bool alive = character->GetHealth() > kAlive;
    // Heading 0 looks along +z and π/2 along +x. The look-at point lies 3 ahead and 1 above the
    // character's position.
    const Vector4 forward{std::sin(heading), 0.0f, std::cos(heading), 0.0f};
    const Vector4 lookAt{position.x + 3.0f * forward.x, position.y + 3.0f * forward.y + 1.0f,
                         position.z + 3.0f * forward.z, 1.0f};

    const bool inVehicle = IsSittingInVehicle(*character);
    // Catches the update in which the officer is first seen out of the vehicle. Setting m_onFoot
    // stops it from boarding the same seat again straight away.
    if (record.m_inVehicle != 0 && !inVehicle)
        record.m_onFoot = 1;
    record.m_inVehicle = inVehicle ? 1 : 0;

    // The default request stands still without flags, and a dead character keeps it unless an
    // escape is still running.
    FootSteerRequest steer;
    TargetRef* engage = nullptr;
    bool board = false;
    bool instantEntry = false;
    if (alive)
    {
        bool useBehaviour = true;
        if (record.m_onFoot == 0 && !inVehicle)
        {
            board = UpdateBoarding(record, position, heading, steer, instantEntry);
            useBehaviour = !board;
        }
        if (useBehaviour)
        {
            // A state whose group pointer is null falls through to the plain wander, so the
            // officer still gets a request.
            if (record.m_state == EFootRecordState_PositionGroup && record.m_positionGroup != nullptr)
                record.m_shortWander.Update(position, heading, record.m_positionGroup->m_point, m_random, steer);
            else if (record.m_state == EFootRecordState_TargetGroup && record.m_targetGroup != nullptr)
                UpdateTargetGroupBehaviour(record, position, m_random, steer, engage);
            else
                record.m_wander.Update(position, record.m_wanderCentre, m_random, steer);
        }
        // Seated in the "Then" era the officer's requests do not stand.
        if (inVehicle && !eraNow)
        {
            steer.m_flags &= ~(EFootSteerFlag_Shoot | EFootSteerFlag_Engage | EFootSteerFlag_Hold);
            engage = nullptr;
        }
    }

    // Replaces direction and move kind only; the turn rate and flags of the behaviour stay in
    // force.
    if (record.m_escapeCountdown > 0)
    {
        --record.m_escapeCountdown;
        steer.m_direction = record.m_escapeDirection;
        steer.m_moveKind = record.m_escapeMoveKind;
    }
    // Holds the officer for up to 120 updates, but lets go as soon as the wanted direction points
    // away from the one it got stuck in. It runs after the escape, so standing wins when both are
    // active.
    if (record.m_escapeTimer > 0)
    {
        --record.m_escapeTimer;
        if (steer.m_direction.Dot3(record.m_stuckDirection) < 0.0f)
            record.m_escapeTimer = 0;
        else
            steer.m_moveKind = EFootMoveKind_Stand;
    }

    // Withdraws the shot only; engaging and movement go on, so the officer can fire once the line
    // is free.
    if (steer.Has(EFootSteerFlag_Shoot) && record.m_targetGroup != nullptr &&
        IsLineOfFireBlocked(record, *record.m_targetGroup, m_records.data(), m_recordCount))
        steer.m_flags &= ~EFootSteerFlag_Shoot;

    FootControlInput input;
    input.m_steer = steer;
    input.m_heading = heading;
    input.m_weapon = &record.m_weapon;
    input.m_engageTarget = engage;
    // Boarding (or staying in) the seat target; on foot otherwise, leaving any vehicle.
    if (record.m_onFoot == 0)
        input.m_vehicle = record.m_seatVehicle != nullptr ? record.m_seatVehicle : character->GetCurrentVehicle();
    input.m_seat = record.m_seat;
    input.m_instantEntry = instantEntry;
    input.m_lookAt = lookAt;
    input.m_obstacles = m_obstacles.data();
    input.m_obstacleCount = m_obstacleCount;
    const FootControlResult result = FootControlStep(*character, input);

    if (record.m_escapeTimer == 0)
    {
        // Half the distance covered in 1/120 second: a speed of 6 gives 6 / 120 / 2 = 0.025.
        // Moving less than this while asked to move counts towards being stuck.
        const float expected = GetCharacterSpeed(*character, steer.m_moveKind) / kStepsPerSecond / 2.0f;
        // The position was read before the control step, so this is the movement since the
        // previous update, not the effect of the current step.
        const FlatOffset moved = FlatOffsetTo(record.m_lastPosition, position);
        const bool asked = steer.m_moveKind != EFootMoveKind_Stand;
        if (asked && record.m_hasLastPosition && !IsLockedState(*character) && moved.m_distance < expected)
            ++record.m_stuckCounter;
        else
            record.m_stuckCounter = 0;
        // The failures must be consecutive, as one update of good movement or of standing resets
        // the counter. The sixteenth starts the standing timer, and counting pauses until that has
        // run out.
        if (record.m_stuckCounter >= kStuckLimit)
        {
            record.m_stuckCounter = 0;
            record.m_stuckDirection = steer.m_direction;
            record.m_escapeTimer = kEscapeTimer;
        }
    }
    record.m_lastPosition = position;
    record.m_hasLastPosition = true;

    const bool hit = result.m_hitObstacle >= 0;
    if (alive && !inVehicle && !IsSpeaking(*character))
    {
        CharacterSoundBank* const voices = Voices();
        int32_t category = 0;
        if (hit && record.m_state != EFootRecordState_TargetGroup)
        {
            // Only the shared front part draws a remark. Bumping into a fellow officer stays
            // silent, and also uses up the chance of a speech turn in this update.
            if (static_cast<uint32_t>(result.m_hitObstacle) < m_baseObstacleCount)
                category = ESpeech_Bumped;
        }
        else if (m_speechTurn == &record)
        {
            if (record.m_state == EFootRecordState_TargetGroup && record.m_targetGroup != nullptr)
            {
                const CharacterInterface* const target = TargetCharacterOf(*record.m_targetGroup);
                // A dead or motionless target draws no remark, so the turn passes without a word.
                if (target != nullptr && target->GetHealth() > kAlive && target->GetSpeed() > kAlive)
                {
                    if (IsTargetSubdued(*target))
                        category = ESpeech_TargetDown;
                    else
                    {
                        int32_t candidates[3];
                        int32_t count = 0;
                        // This first candidate is always present, so the modulo below never
                        // divides by zero. An armed target on foot at speed 1.2 gives three
                        // candidates: chase, armed and fast.
                        candidates[count++] = IsInVehicleOrUsingOne(*target) ? ESpeech_TargetInVehicle : ESpeech_Chase;
                        if (IsTargetArmed(*target))
                            candidates[count++] = ESpeech_TargetArmed;
                        if (target->GetSpeed() > kFastTarget)
                            candidates[count++] = ESpeech_TargetFast;
                        category = candidates[m_random.Next() % static_cast<uint32_t>(count)];
                    }
                }
            }
            else if (record.m_state == EFootRecordState_PositionGroup)
                category = ESpeech_Gathering;
        }
        if (category != 0 && voices != nullptr)
            voices->Say(character, category);
    }

    // The control step has already run, so an escape set up here takes effect in the next update.
    // While an escape is running, the steering direction is that of the escape, which makes the
    // choice favour the side already taken.
    if (hit)
    {
        const ObstacleCylinder& cylinder = m_obstacles[static_cast<uint32_t>(result.m_hitObstacle)];
        // Uses the officer's own height for the cylinder, so the offset has no vertical part.
        const FlatOffset blocking = FlatOffsetTo(position, Vector4{cylinder.m_x, position.y, cylinder.m_z, 1.0f});
        SetUpEscape(record, blocking.m_direction, steer.m_direction);
    }
    else if (result.m_blocked)
        SetUpEscape(record, result.m_contactAway.Negate3(), steer.m_direction);
}
