#include "tools/content/DemoAnimationData.h"

#include "characters/animation/AnimationFormat.h"
#include "characters/animation/CharacterClipSource.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/files/FourCC.h"
#include "core/maths/MathsConstants.h"
#include "tools/content/DemoSpoolData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DemoAnimationData
{
namespace
{
using namespace AnimationDataWriter;

constexpr uint8_t kVersion = 1;
constexpr uint32_t kKeys = 8; ///< key intervals per clip
/// How far ahead of a hand's bone its locator holds things: clear of the hand's box and the
/// held pistol's half length.
constexpr float kHeldAhead = 0.19f;

enum EBone : uint32_t
{
    EBone_Root = 0,
    EBone_Pelvis,
    EBone_LeftThigh,
    EBone_LeftCalf,
    EBone_LeftFoot,
    EBone_RightThigh,
    EBone_RightCalf,
    EBone_RightFoot,
    EBone_Spine,
    EBone_Spine1,
    EBone_LeftClavicle,
    EBone_LeftUpperArm,
    EBone_LeftForearm,
    EBone_LeftHand,
    EBone_RightClavicle,
    EBone_RightUpperArm,
    EBone_RightForearm,
    EBone_RightHand,
    EBone_LeftToe,
    EBone_Neck,
    EBone_Head,
    EBone_HeadEnd,
};

struct BoneRow
{
    const char* m_name;
    int32_t m_parent;
    float m_offset[3]; ///< from the parent, metres
};
constexpr BoneRow kBones[kBoneCount] = {
    {"skeleton", -1, {0.0f, 0.0f, 0.0f}},
    {"pelvis", EBone_Root, {0.0f, 0.95f, 0.0f}},
    {"left_thigh", EBone_Pelvis, {0.1f, -0.05f, 0.0f}},
    {"left_calf", EBone_LeftThigh, {0.0f, -0.42f, 0.0f}},
    {"left_foot", EBone_LeftCalf, {0.0f, -0.42f, 0.0f}},
    {"right_thigh", EBone_Pelvis, {-0.1f, -0.05f, 0.0f}},
    {"right_calf", EBone_RightThigh, {0.0f, -0.42f, 0.0f}},
    {"right_foot", EBone_RightCalf, {0.0f, -0.42f, 0.0f}},
    {"spine", EBone_Pelvis, {0.0f, 0.15f, 0.0f}},
    {"spine1", EBone_Spine, {0.0f, 0.25f, 0.0f}},
    {"left_clavicle", EBone_Spine1, {0.05f, 0.15f, 0.0f}},
    {"left_upperarm", EBone_LeftClavicle, {0.15f, 0.0f, 0.0f}},
    {"left_forearm", EBone_LeftUpperArm, {0.0f, -0.28f, 0.0f}},
    {"left_hand", EBone_LeftForearm, {0.0f, -0.26f, 0.0f}},
    {"right_clavicle", EBone_Spine1, {-0.05f, 0.15f, 0.0f}},
    {"right_upperarm", EBone_RightClavicle, {-0.15f, 0.0f, 0.0f}},
    {"right_forearm", EBone_RightUpperArm, {0.0f, -0.28f, 0.0f}},
    {"right_hand", EBone_RightForearm, {0.0f, -0.26f, 0.0f}},
    {"left_toe", EBone_LeftFoot, {0.0f, -0.05f, 0.12f}},
    {"neck", EBone_Spine1, {0.0f, 0.2f, 0.0f}},
    {"head", EBone_Neck, {0.0f, 0.1f, 0.0f}},
    {"head_end", EBone_Head, {0.0f, 0.2f, 0.0f}},
};

constexpr uint32_t Bit(uint32_t bone)
{
    return 1u << bone;
}
constexpr uint32_t kArmsMask = Bit(EBone_LeftClavicle) | Bit(EBone_LeftUpperArm) | Bit(EBone_LeftForearm) |
                               Bit(EBone_LeftHand) | Bit(EBone_RightClavicle) | Bit(EBone_RightUpperArm) |
                               Bit(EBone_RightForearm) | Bit(EBone_RightHand);
constexpr uint32_t kLeanMask = Bit(EBone_Spine) | Bit(EBone_Spine1) | Bit(EBone_Neck);

/// How a clip moves.
enum EMotion
{
    EMotion_Idle,       ///< breathing: the spine rises and falls
    EMotion_Cycle,      ///< walk, jog or run: legs and arms swing, the root moves forward
    EMotion_Backward,   ///< a walk with the root moving back
    EMotion_Strafe,     ///< legs swing, the root moves sideways
    EMotion_Turn,       ///< the root turns about the vertical
    EMotion_Crouch,     ///< knees bent, the pelvis lowered; with a speed it creeps forward
    EMotion_Fall,       ///< arms raised, legs apart
    EMotion_Land,       ///< a dip and back up
    EMotion_Death,      ///< the root tips over and drops
    EMotion_Gesture,    ///< the right arm raised and lowered
    EMotion_Seated,     ///< thighs forward, calves down, hands forward
    EMotion_SeatAction, ///< seated, reaching out with the right arm
    EMotion_Arms,       ///< a masked arm overlay
    EMotion_Lean,       ///< an additive lean of the spine
    EMotion_Climb,      ///< seated legs, the root moving forward and rising or dropping
    EMotion_Steer,      ///< seated, both hands on a wheel turned from full left (phase 0) to full right (1)
};

struct Recipe
{
    const char* m_stem;
    EMotion m_motion;
    float m_duration;
    bool m_looping;
    float m_amount;      ///< speed (m/s), turn (radians) or amplitude
    /// Events: bit numbers (−1 none) at their phases (0.3 and 0.8 unless given). On foot bit 1
    /// brings a drawn weapon into the hand, bit 2 fires a held weapon from a stance or while
    /// walking, bit 3 puts it away; bits 0, 4 and 6 are the door and commit cues of vehicles and
    /// takedowns.
    int32_t m_eventBit0;
    int32_t m_eventBit1;
    float m_eventPhase0 = 0.3f;
    float m_eventPhase1 = 0.8f;
    /// The root's rise over the clip (m), for the clips that climb into or out of a seat.
    float m_rootRise = 0.0f;
};

constexpr Recipe kRecipes[] = {
    {"GenericCharacterBreathing", EMotion_Idle, 2.0f, true, 0.04f, -1, -1},
    {"GenericCharacterStandAlert", EMotion_Idle, 1.6f, true, 0.06f, -1, -1},
    {"GenericCharacterStandArmed", EMotion_Idle, 2.0f, true, 0.03f, -1, -1},
    {"HeavyCharacterBreathing", EMotion_Idle, 2.4f, true, 0.07f, -1, -1},
    {"StreetCharacterBreathing", EMotion_Idle, 1.8f, true, 0.05f, -1, -1},
    {"GenericCharacterWalk", EMotion_Cycle, 1.0f, true, kWalkSpeed, -1, -1},
    {"HeavyCharacterWalk", EMotion_Cycle, 1.2f, true, kWalkSpeed, -1, -1},
    {"GenericCharacterJog", EMotion_Cycle, 0.75f, true, kJogSpeed, -1, -1},
    {"GenericCharacterDash", EMotion_Cycle, 0.6f, true, kRunSpeed, -1, -1},
    {"GenericCharacterWalkBackward", EMotion_Backward, 1.0f, true, kWalkSpeed, 2, -1},
    {"GenericCharacterStrafeLeft", EMotion_Strafe, 1.0f, true, kWalkSpeed, -1, -1},
    {"GenericCharacterStrafeRight", EMotion_Strafe, 1.0f, true, -kWalkSpeed, -1, -1},
    {"GenericCharacterTurnLeft", EMotion_Turn, 0.8f, false, kHalfPi, -1, -1},
    {"GenericCharacterTurnRight", EMotion_Turn, 0.8f, false, -kHalfPi, -1, -1},
    {"GenericCharacterTurnAround", EMotion_Turn, 1.0f, false, kPi * 0.999f, -1, -1},
    {"GenericCharacterCrouch", EMotion_Crouch, 1.5f, true, 0.0f, -1, -1},
    {"GenericCharacterCrouchWalk", EMotion_Crouch, 1.2f, true, 0.8f, -1, -1},
    {"GenericCharacterFall", EMotion_Fall, 0.8f, true, 0.6f, -1, -1},
    {"GenericCharacterDrop", EMotion_Fall, 0.8f, false, 0.6f, -1, -1},
    {"GenericCharacterLand", EMotion_Land, 0.5f, false, 0.3f, -1, -1},
    {"GenericCharacterStop", EMotion_Land, 0.4f, false, 0.1f, -1, -1},
    {"GenericCharacterDeathForward", EMotion_Death, 1.2f, false, kHalfPi, -1, -1},
    {"GenericCharacterDeathBackward", EMotion_Death, 1.2f, false, -kHalfPi, -1, -1},
    {"GenericCharacterKnockdown", EMotion_Death, 0.9f, false, -kHalfPi * 0.9f, -1, -1},
    {"GenericCharacterGetUp", EMotion_Land, 1.2f, false, 0.5f, -1, -1},
    {"GenericCharacterHitReact", EMotion_Gesture, 0.5f, false, 0.4f, -1, -1},
    {"GenericCharacterGesture", EMotion_Gesture, 1.5f, false, 0.8f, -1, -1},
    {"GenericCharacterTakedown", EMotion_Gesture, 1.4f, false, 1.2f, 4, -1},
    {"GenericCharacterThrow", EMotion_Gesture, 1.0f, false, 1.6f, 1, -1},
    {"GenericCharacterLeanLeft", EMotion_Lean, 1.0f, true, 0.26f, -1, -1},
    {"GenericCharacterLeanRight", EMotion_Lean, 1.0f, true, -0.26f, -1, -1},
    {"GenericArmsAim", EMotion_Arms, 1.0f, true, 0.2f, 2, -1},
    {"GenericArmsAimOneHanded", EMotion_Arms, 1.0f, true, 1.2f, 2, -1},
    {"GenericArmsAimTwoHanded", EMotion_Arms, 1.0f, true, 1.4f, 2, -1},
    {"GenericArmsDraw", EMotion_Arms, 0.6f, false, 1.0f, 1, -1},
    {"GenericArmsHolster", EMotion_Arms, 0.6f, false, -1.0f, -1, 3},
    {"GenericArmsReload", EMotion_Arms, 1.5f, false, 0.6f, -1, -1},
    {"GenericArmsRecoil", EMotion_Arms, 0.25f, false, 0.3f, -1, -1},
    {"GenericArmsFire", EMotion_Arms, 0.3f, false, 0.35f, 3, -1},
    {"GenericVehicleFrontRightStandardPose", EMotion_Seated, 2.0f, true, 0.0f, -1, -1},
    {"GenericVehicleSeatPose", EMotion_Seated, 2.0f, true, 0.1f, -1, -1},
    // Getting in: the door's handle (event bit 0 swings the door from where it stands) and the door
    // pulled open (bit 6); climbing in commits early (bit 4) and pulls the door shut (bit 0).
    {"GenericVehicleOpenDoor", EMotion_Gesture, 1.0f, false, 1.0f, 0, 6, 0.05f, 0.4f},
    {"GenericVehicleGetIn", EMotion_Climb, 1.2f, false, 0.75f, 4, 0, 0.3f, 0.85f, 0.15f},
    {"GenericVehiclePullOut", EMotion_Gesture, 1.2f, false, 1.2f, 17, 18, 0.3f, 0.6f},
    {"GenericVehicleShuffle", EMotion_Seated, 1.0f, false, 0.1f, -1, -1},
    {"GenericVehicleReachForDoor", EMotion_Arms, 0.6f, false, 1.2f, -1, -1},
    // Getting out: the door pushed open (bit 6), committed early (bit 4); behind, the door swung
    // wide (bit 6) and shut (bit 0).
    {"GenericVehicleGetOut", EMotion_Climb, 1.2f, false, 0.75f, 6, 4, 0.1f, 0.3f, -0.15f},
    {"GenericVehicleCloseDoor", EMotion_Gesture, 0.8f, false, 0.9f, 6, 0, 0.2f, 0.6f},
    {"MotorbikeMount", EMotion_SeatAction, 1.0f, false, 0.6f, 0, -1, 0.5f, 0.8f},
    {"MotorbikeStepOn", EMotion_Gesture, 0.8f, false, 0.6f, 6, -1, 0.5f, 0.8f},
    {"MotorbikeLift", EMotion_Gesture, 1.2f, false, 1.4f, 6, -1, 0.5f, 0.8f},
    {"MotorbikeDismount", EMotion_Gesture, 0.8f, false, 0.6f, -1, -1},
    // The rider's feet: lifted as it pulls away (played backward) and put down as it stops; they
    // play once, so the pull-away and the stop end.
    {"MotorbikeFeet", EMotion_Gesture, 0.6f, false, 0.4f, -1, -1},
    {"GenericVehicleSeatDeath", EMotion_Death, 1.0f, false, 0.5f, -1, -1},
    {"GenericVehicleShoot", EMotion_SeatAction, 0.4f, false, 1.3f, 3, -1},
    // Drawing from empty hands the weapon comes into the hand (bit 1) late; played backward the
    // same cue, with nothing to take, puts the drawn one away. Nothing leaves the hand on the way
    // out, so an aim taken while the weapon comes out is kept.
    {"GenericVehicleDrawWeapon", EMotion_SeatAction, 0.7f, false, 1.1f, 1, -1, 0.6f},
    // Switching, the old weapon leaves the hand (bit 3) early and the new one comes (bit 1) late.
    {"GenericVehicleSwitchWeapon", EMotion_SeatAction, 0.7f, false, 1.1f, 3, 1, 0.1f, 0.6f},
    {"GenericVehicleSteer", EMotion_Steer, 1.0f, false, 0.6f, -1, -1},
    // A reload in the seat: the new clip goes in at bit 25.
    {"GenericVehicleReload", EMotion_SeatAction, 1.2f, false, 0.8f, 25, -1, 0.5f},
    {"SportsBikeSteerSlow", EMotion_Seated, 1.5f, true, 0.3f, -1, -1},
    {"MotocrossSteerSlow", EMotion_Seated, 1.5f, true, 0.4f, -1, -1},
    {"ChopperSteerSlow", EMotion_Seated, 1.5f, true, 0.2f, -1, -1},
};

const Recipe* FindRecipe(const std::string& name)
{
    for (int era = 0; era < CharacterClipSource::kEras; ++era)
    {
        const std::string prefix = CharacterClipSource::EraPrefix(era);
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        for (const Recipe& recipe : kRecipes)
            if (name.compare(prefix.size(), std::string::npos, recipe.m_stem) == 0)
                return &recipe;
    }
    return nullptr;
}

Quaternion Axis(float x, float y, float z, float angle)
{
    return Quaternion::FromAxisAngle(Vector4(x, y, z, 0.0f), angle);
}

Vector4 BindOffset(uint32_t bone)
{
    return Vector4(kBones[bone].m_offset[0], kBones[bone].m_offset[1], kBones[bone].m_offset[2], 1.0f);
}

/// The bone's rotation at phase p (the binds carry no rotation, so this is the local rotation).
Quaternion BoneRotation(const Recipe& recipe, uint32_t bone, float p)
{
    const float swing = std::sin(2.0f * kPi * p);
    const float a = recipe.m_amount;
    switch (recipe.m_motion)
    {
    case EMotion_Idle:
        return bone == EBone_Spine ? Axis(1, 0, 0, a * swing) : Quaternion::Identity();
    case EMotion_Cycle:
    case EMotion_Backward:
    case EMotion_Strafe:
    {
        const float stride = 0.35f + 0.05f * std::fabs(a);
        switch (bone)
        {
        case EBone_LeftThigh:
            return Axis(1, 0, 0, stride * swing);
        case EBone_RightThigh:
            return Axis(1, 0, 0, -stride * swing);
        case EBone_LeftCalf:
            return Axis(1, 0, 0, -0.4f * std::max(0.0f, -swing));
        case EBone_RightCalf:
            return Axis(1, 0, 0, -0.4f * std::max(0.0f, swing));
        case EBone_LeftUpperArm:
            return Axis(1, 0, 0, -0.5f * stride * swing);
        case EBone_RightUpperArm:
            return Axis(1, 0, 0, 0.5f * stride * swing);
        default:
            return Quaternion::Identity();
        }
    }
    case EMotion_Crouch:
        if (bone == EBone_LeftThigh || bone == EBone_RightThigh)
            return Axis(1, 0, 0, 1.1f + 0.1f * swing * (a > 0.0f ? 1.0f : 0.0f));
        if (bone == EBone_LeftCalf || bone == EBone_RightCalf)
            return Axis(1, 0, 0, -1.6f);
        return bone == EBone_Spine ? Axis(1, 0, 0, 0.3f) : Quaternion::Identity();
    case EMotion_Fall:
        if (bone == EBone_LeftUpperArm)
            return Axis(0, 0, 1, 2.0f + 0.2f * swing);
        if (bone == EBone_RightUpperArm)
            return Axis(0, 0, 1, -2.0f - 0.2f * swing);
        if (bone == EBone_LeftThigh)
            return Axis(0, 0, 1, a * 0.5f);
        return bone == EBone_RightThigh ? Axis(0, 0, 1, -a * 0.5f) : Quaternion::Identity();
    case EMotion_Land:
    {
        const float dip = a * std::sin(kPi * p) * 3.0f;
        if (bone == EBone_LeftThigh || bone == EBone_RightThigh)
            return Axis(1, 0, 0, dip);
        return bone == EBone_LeftCalf || bone == EBone_RightCalf ? Axis(1, 0, 0, -1.5f * dip) : Quaternion::Identity();
    }
    case EMotion_Death:
        return bone == EBone_Spine1 ? Axis(1, 0, 0, 0.4f * p) : Quaternion::Identity();
    case EMotion_Gesture:
        return bone == EBone_RightUpperArm ? Axis(1, 0, 0, -a * std::sin(kPi * p)) : Quaternion::Identity();
    case EMotion_Seated:
    case EMotion_SeatAction:
    case EMotion_Climb:
        if (bone == EBone_LeftThigh || bone == EBone_RightThigh)
            return Axis(1, 0, 0, -kHalfPi);
        if (bone == EBone_LeftCalf || bone == EBone_RightCalf)
            return Axis(1, 0, 0, kHalfPi);
        if (bone == EBone_LeftUpperArm)
            return Axis(1, 0, 0, -1.0f + (recipe.m_motion == EMotion_Seated ? a * swing : 0.0f));
        if (bone == EBone_RightUpperArm)
            return Axis(1, 0, 0, recipe.m_motion == EMotion_Seated ? -1.0f - a * swing : -1.0f - a * std::sin(kPi * p));
        return Quaternion::Identity();
    case EMotion_Steer:
    {
        // Hands on the wheel; the turn rolls the arms one way, the spine follows a little.
        const float turn = a * (2.0f * p - 1.0f);
        if (bone == EBone_LeftThigh || bone == EBone_RightThigh)
            return Axis(1, 0, 0, -kHalfPi);
        if (bone == EBone_LeftCalf || bone == EBone_RightCalf)
            return Axis(1, 0, 0, kHalfPi);
        if (bone == EBone_LeftUpperArm || bone == EBone_RightUpperArm)
            return Axis(0, 0, 1, turn).Multiply(Axis(1, 0, 0, -1.2f));
        return bone == EBone_Spine1 ? Axis(0, 1, 0, 0.25f * turn) : Quaternion::Identity();
    }
    case EMotion_Arms:
        if (bone == EBone_RightUpperArm)
            return Axis(1, 0, 0, -a * (recipe.m_looping ? 1.0f : std::sin(kPi * p)));
        if (bone == EBone_LeftUpperArm)
            return Axis(1, 0, 0, -0.5f * a * (recipe.m_looping ? 1.0f : std::sin(kPi * p)));
        return bone == EBone_RightForearm ? Axis(1, 0, 0, -0.3f * a) : Quaternion::Identity();
    case EMotion_Lean:
        return bone == EBone_Spine || bone == EBone_Spine1 ? Axis(0, 0, 1, 0.5f * a) : Quaternion::Identity();
    case EMotion_Turn:
        return Quaternion::Identity();
    }
    return Quaternion::Identity();
}

/// Whether the bone moves at all in the motion (a still bone keeps one rotation key).
bool BoneMoves(const Recipe& recipe, uint32_t bone)
{
    const Quaternion first = BoneRotation(recipe, bone, 0.0f);
    for (uint32_t k = 1; k <= kKeys; ++k)
        if (std::fabs(first.Dot4(BoneRotation(recipe, bone, float(k) / kKeys))) < 0.99999f)
            return true;
    return false;
}

uint8_t KeyTime(const Recipe& recipe, uint32_t k)
{
    return uint8_t(std::lround(recipe.m_duration * 30.0f * float(k) / float(kKeys)));
}

TrackSource BoneTrack(const Recipe& recipe, uint32_t bone)
{
    TrackSource track;
    if (!BoneMoves(recipe, bone))
    {
        track.m_rotationTimes.push_back(0);
        track.m_rotations.push_back(BoneRotation(recipe, bone, 0.0f));
    }
    else
    {
        for (uint32_t k = 0; k <= kKeys; ++k)
        {
            track.m_rotationTimes.push_back(KeyTime(recipe, k));
            track.m_rotations.push_back(BoneRotation(recipe, bone, float(k) / kKeys));
        }
    }
    // The crouch and the seat lower the pelvis (the wheel's steering pose is a seated one too);
    // every other bone keeps its bind position (no position keys).
    if (recipe.m_motion == EMotion_Crouch && bone == EBone_Pelvis)
    {
        track.m_positionTimes.push_back(0);
        track.m_positions.push_back(BindOffset(bone).Subtract(Vector4(0.0f, 0.4f, 0.0f, 0.0f)));
    }
    if ((recipe.m_motion == EMotion_Seated || recipe.m_motion == EMotion_SeatAction ||
         recipe.m_motion == EMotion_Climb || recipe.m_motion == EMotion_Steer) &&
        bone == EBone_Pelvis)
    {
        track.m_positionTimes.push_back(0);
        track.m_positions.push_back(BindOffset(bone).Subtract(Vector4(0.0f, kSeatedPelvisDrop, 0.0f, 0.0f)));
    }
    return track;
}

TrackSource RootTrack(const Recipe& recipe)
{
    TrackSource track;
    for (uint32_t k = 0; k <= kKeys; ++k)
    {
        const float p = float(k) / kKeys;
        const uint8_t time = KeyTime(recipe, k);
        Vector4 position(0.0f, 0.0f, 0.0f, 0.0f);
        Quaternion rotation = Quaternion::Identity();
        const float distance = recipe.m_amount * recipe.m_duration * p;
        switch (recipe.m_motion)
        {
        case EMotion_Cycle:
            position.z = distance;
            break;
        case EMotion_Backward:
            position.z = -distance;
            break;
        case EMotion_Strafe:
            position.x = distance;
            break;
        case EMotion_Crouch:
            position.z = distance;
            break;
        case EMotion_Climb:
            position.z = distance;
            position.y = recipe.m_rootRise * p;
            break;
        case EMotion_Turn:
            rotation = Axis(0, 1, 0, recipe.m_amount * p);
            break;
        case EMotion_Death:
            rotation = Axis(1, 0, 0, recipe.m_amount * p);
            position.y = -0.8f * p;
            break;
        default:
            break;
        }
        track.m_rotationTimes.push_back(time);
        track.m_rotations.push_back(rotation);
        track.m_positionTimes.push_back(time);
        track.m_positions.push_back(position);
    }
    return track;
}

void AddEvent(ClipSource& clip, int32_t bit, float phase)
{
    if (bit >= 0)
        clip.m_events.push_back(EventSource{phase, uint32_t(bit)});
}

bool ImageOf(uint32_t tag, const std::vector<uint8_t>& data, const char* name, std::vector<uint8_t>& out,
             std::string& error)
{
    ChunkArchiveWriter writer(EChunkLayout_Image);
    if (!writer.AddEntry(tag, kVersion, data.data(), uint32_t(data.size()), name))
    {
        error = std::string("cannot add ") + name;
        return false;
    }
    return writer.Write(out, error);
}
} // namespace

AnimationDataWriter::SkeletonSource Skeleton()
{
    SkeletonSource skeleton;
    for (const BoneRow& row : kBones)
    {
        BoneSource bone;
        bone.m_name = row.m_name;
        bone.m_parent = row.m_parent;
        bone.m_local = Matrix44::Identity();
        bone.m_local.m_rows[3] = Vector4(row.m_offset[0], row.m_offset[1], row.m_offset[2], 1.0f);
        skeleton.m_bones.push_back(bone);
    }
    // The hand locators sit at the hands' bind places, a little into the palm and ahead of the
    // fingers: what a hand holds there stands clear of the hand's box.
    for (const auto& [name, bone] :
         {std::pair{"LOC_right_hand_one", EBone_RightHand}, std::pair{"LOC_left_hand_one", EBone_LeftHand}})
    {
        Matrix44 world = Matrix44::Identity();
        for (int32_t b = int32_t(bone); b >= 0; b = kBones[b].m_parent)
            world.m_rows[3] =
                world.m_rows[3].Add(Vector4(kBones[b].m_offset[0], kBones[b].m_offset[1], kBones[b].m_offset[2], 0.0f));
        world.m_rows[3].y -= 0.08f;
        world.m_rows[3].z += kHeldAhead;
        skeleton.m_locators.push_back(LocatorSource{name, uint32_t(bone), world});
    }
    return skeleton;
}

std::vector<std::string> ClipNames(int era)
{
    std::vector<std::string> names;
    const CharacterClipRow* const rows = CharacterClipSource::Rows();
    for (uint32_t i = 0; i < CharacterClipSource::RowCount(); ++i)
    {
        if (rows[i].m_era != era && rows[i].m_era != CharacterClipSource::kBothEras)
            continue;
        const std::string name = std::string(CharacterClipSource::EraPrefix(era)) + rows[i].m_stem;
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

uint16_t SetOf(const std::string& name)
{
    const bool seatsOrWeapons = name.find("GenericArms") != std::string::npos ||
                                name.find("GenericVehicle") != std::string::npos ||
                                name.find("SteerSlow") != std::string::npos ||
                                name.find("Motorbike") != std::string::npos;
    return seatsOrWeapons ? kWeaponsAndSeatsSet : kOnFootSet;
}

bool MakeClip(const std::string& name, ClipSource& clip, std::string& error)
{
    const Recipe* const recipe = FindRecipe(name);
    if (recipe == nullptr)
    {
        error = "no motion makes the clip " + name;
        return false;
    }
    clip = ClipSource{};
    clip.m_name = name;
    clip.m_duration = recipe->m_duration;
    clip.m_flags = recipe->m_looping ? AnimationFormat::kClipFlag_Looping : 0;
    clip.m_fadeIn = 0.2f;
    clip.m_fadeOut = recipe->m_looping ? 0.0f : 0.2f;
    AddEvent(clip, recipe->m_eventBit0, recipe->m_eventPhase0);
    AddEvent(clip, recipe->m_eventBit1, recipe->m_eventPhase1);
    uint32_t mask = 0;
    if (recipe->m_motion == EMotion_Arms)
    {
        clip.m_flags |= AnimationFormat::kClipFlag_Partial;
        mask = kArmsMask;
    }
    else if (recipe->m_motion == EMotion_Lean)
    {
        clip.m_flags |= AnimationFormat::kClipFlag_Additive;
        mask = kLeanMask;
    }
    clip.m_boneMask = mask;
    for (uint32_t bone = 0; bone < kBoneCount; ++bone)
        if (mask == 0 || (mask & Bit(bone)) != 0)
            clip.m_tracks.push_back(BoneTrack(*recipe, bone));
    if (mask == 0)
        clip.m_tracks.push_back(RootTrack(*recipe));
    return true;
}

bool BuildEntries(int era, PackageEntries& out, std::string& error)
{
    if (!WriteSkeletons({Skeleton()}, out.m_skeletons, error))
        return false;
    std::vector<IndexSource> index;
    std::vector<ClipSource> sets[2];
    for (const std::string& name : ClipNames(era))
    {
        ClipSource clip;
        if (!MakeClip(name, clip, error))
            return false;
        const uint16_t set = SetOf(name);
        index.push_back(IndexSource{name, set == kOnFootSet});
        sets[set - 1].push_back(clip);
    }
    if (!WriteClipIndex(index, out.m_index, error))
        return false;
    for (const uint16_t set : {kOnFootSet, kWeaponsAndSeatsSet})
        if (!WriteClipSet(set, sets[set - 1], out.m_sets[set - 1], error))
            return false;
    return true;
}

bool BuildPackage(int era, std::vector<uint8_t>& out, std::string& error)
{
    PackageEntries entries;
    if (!BuildEntries(era, entries, error))
        return false;
    DemoSpoolData::PackageSpec spec;
    spec.m_indexEntries.push_back({fourCC("UPCB"), entries.m_skeletons});
    spec.m_indexEntries.push_back({fourCC("AIDX"), entries.m_index});
    for (const uint16_t set : {kOnFootSet, kWeaponsAndSeatsSet})
    {
        std::vector<uint8_t> image;
        if (!ImageOf(fourCC("ACLP"), entries.m_sets[set - 1], "Clips", image, error))
            return false;
        spec.m_assets.push_back(DemoSpoolData::Asset{set, 0, image});
    }
    spec.m_loaderCount[0] = 2;
    return DemoSpoolData::BuildPackage(spec, out, error);
}

bool BuildThenPackage(std::vector<uint8_t>& out, std::string& error)
{
    return BuildPackage(0, out, error);
}

bool BuildNowPackage(std::vector<uint8_t>& out, std::string& error)
{
    return BuildPackage(1, out, error);
}
} // namespace DemoAnimationData
