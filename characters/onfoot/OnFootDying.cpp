// Dying, takedowns, the look swap and the scripted reactions.
#include "characters/Character.h"
#include "characters/CharacterBody.h"
#include "characters/CharacterManager.h"
#include "characters/animation/AnimationSystem.h"
#include "characters/animation/CharacterClipTables.h"
#include "characters/onfoot/OnFootAnimController.h"
#include "characters/onfoot/OnFootShared.h"
#include "core/app/seams/PlayerProfileAccess.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "sound/GameAudioServices.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <cmath>

using namespace OnFootShared;

namespace
{
// Runs the full-body modes for dying, takedowns and scripted reactions. An enter method starts a
// clip and sets m_fullBodyMode, and the update method of that mode waits for the clip to end and
// picks the next mode. Dying goes from DieStart through DieFall to Dead. A takedown begins with a
// search that stores the victim in a shared slot and the attacker on the victim; EnterTakedown
// uses up the first and EnterTakenDown the second. The look swap runs beside the modes on its own
// countdown.
constexpr float kTakedownReach = 1.1f;
// Just under the reach of 1.1, so a pair placed at this distance still passes the reach test.
constexpr float kTakedownPlacing = 1.01f;
constexpr int32_t kKnockOutSteps = 150;
// Compared with >, so a player can be taken down from a count of 20 on.
constexpr int32_t kKnockOutReady = 19;
// Counted down by one a call: 33, 32, 31, then the swap is made on the call that finds 30.
constexpr float kSwapStart = 33.0f;
constexpr float kSwapAt = 30.0f;
constexpr int32_t kLookSwapReward = 0;

// One slot shared by all controllers and not owned. A search fills it and EnterTakedown empties
// it, so a second search in between replaces the first victim.
Character* s_lastTakedownVictim = nullptr;

CharacterSoundBank* CharacterVoices()
{
    return GetService<CharacterSoundBank>(EService_CharacterSoundBank);
}

/// The clip of the character's base group for an animation, found exactly; null when it has none.
ClipRef OwnClip(const CharacterBody& b, int32_t animation)
{
    const AnimationSystem* const system = AnimationSystem::Get();
    if (system == nullptr || b.m_baseGroup < 0)
        return ClipRef{};
    // A key of 0 means the group has no such clip, and the callers then fall back to the numbered
    // common clips.
    const NameKey key = FindCharacterClipExact(b.m_baseGroup, animation);
    return key == 0 ? ClipRef{} : system->FindClip(key);
}

int32_t DeathKindIndex(const CharacterBody& b)
{
    // Reactions outside 1 to 6 are pulled to the nearest end, so 0 gives index 0 and 9 gives index
    // 5. The index picks one of six start clips from 21 and the matching fall clip from 27.
    return std::clamp(b.m_deathReaction, 1, 6) - 1;
}
} // namespace

Character* OnFootAnimController::GetLastTakedownVictim()
{
    return s_lastTakedownVictim;
}

// --- Dying ------------------------------------------------------------------------------------------

void OnFootAnimController::EnterDieStart()
{
    CharacterBody& b = *m_body;
    OverlayOff();
    // The group's own clip 33 wins over the common clips. Without it, reaction 3 plays clip 23
    // here and clip 29 in UpdateDieStart.
    const ClipRef own = OwnClip(b, 33);
    if (!own.IsNull())
        PlayFullBodyClip(own, 33);
    else
        PlayFullBodyAnim(21 + DeathKindIndex(b), true);
    TakeRootMotion(true, false);
    b.m_extraVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_fullBodyMode = EFullBodyMode_DieStart;
}

// Starts no clip, so the body stays in whatever pose the last one left. It is reached from the end
// of the death fall, from a knock-out with no health left, and from a landing that was already in
// a fall clip.
void OnFootAnimController::EnterDead()
{
    CharacterBody& b = *m_body;
    OverlayOff();
    b.m_stanceMarks[0] = 5;
    b.m_stanceMarks[1] = 3;
    b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_deadMark = true;
    m_fullBodyMode = EFullBodyMode_Dead;
}

void OnFootAnimController::UpdateDieStart()
{
    if (!FullBodyFinished())
        return;
    CharacterBody& b = *m_body;
    const ClipRef own = OwnClip(b, 34);
    if (!own.IsNull())
        PlayFullBodyClip(own, 34);
    else
        PlayFullBodyAnim(27 + DeathKindIndex(b), true);
    TakeRootMotion(true, false);
    m_fullBodyMode = EFullBodyMode_DieFall;
}

void OnFootAnimController::UpdateDieFall()
{
    if (FullBodyFinished())
        EnterDead();
}

void OnFootAnimController::UpdateDead()
{
    CharacterBody& b = *m_body;
    // The body may still be playing its last clip here, so turning goes on until that clip is
    // done.
    if (FullBodyFinished())
        m_yawRate = 0.0f;
    else
        ApplyTurnRate();
    // This is the squared speed, so friction is left out below about 0.03 units per second.
    if (b.m_extraVelocity.Dot3(b.m_extraVelocity) >= 0.001f)
        ApplyFriction(1.0f);
    if (m_groundHeight == kNoGroundHeight)
        return;
    Vector4& position = Position();
    // Within 0.01 above the ground counts as lying on it. A body below the ground is lifted to it
    // in the other branch, and the next call then finds it level and clears m_airborne.
    if (position.y - m_groundHeight <= 0.01f && position.y >= m_groundHeight)
    {
        b.m_extraVelocity.y = 0.0f;
        m_airborne = false;
    }
    else if (position.y < m_groundHeight)
    {
        position.y = m_groundHeight;
        b.m_extraVelocity.y = 0.0f;
    }
}

// --- Takedowns ----------------------------------------------------------------------------------------

bool OnFootAnimController::CanTakeDown(const Character& victim) const
{
    const CharacterBody& v = victim.GetBody();
    // The victim must be alive, on foot and in a mode that allows melee hits.
    if ((ModeFlags(v.m_onFoot.GetFullBodyMode()) & EModeFlag_NoMeleeHit) != 0 || v.m_health <= 0.0f ||
        v.m_state != ECharacterState_OnFoot)
        return false;
    // The offset runs from this character to the victim, so a negative product with the facing row
    // means the victim is behind. One exactly to the side still counts.
    const Vector4 offset = v.m_worldMatrix.m_rows[3].Subtract(Position());
    if (offset.Dot3(m_body->m_worldMatrix.m_rows[2]) < 0.0f)
        return false;
    if (offset.Length4() > kTakedownReach)
        return false;
    // A player victim is spared until the knock-out counter has passed 19. The victim's own
    // updates hold that counter at 0 while down, which leaves a pause before the next takedown.
    return v.m_list != Character::kPlayerList || KnockOutCounter() > kKnockOutReady;
}

// Leaves both halves of the takedown: m_attacker for the victim's EnterTakenDown and the shared
// slot for this character's EnterTakedown. The swap countdown starts only if the caller allows it
// and the reward is unlocked.
void OnFootAnimController::TakeVictim(Character& victim, bool lookSwap)
{
    victim.GetBody().m_attacker = m_character;
    s_lastTakedownVictim = &victim;
    if (lookSwap && PlayerProfileAccess::Get().IsRewardUnlocked(kLookSwapReward))
    {
        m_swapCountdown = kSwapStart;
        m_takedownVictim = &victim;
    }
}

namespace
{
/// The first character of the six lists, each in its own order, that the test accepts; null when
/// none does.
template <typename Accept>
Character* FindInLists(Accept&& accept)
{
    CharacterManager* const manager = CharacterManager::Get();
    if (manager == nullptr)
        return nullptr;
    for (int32_t list = 0; list < CharacterManager::kLists; ++list)
    {
        const CharacterManager::List& entries = manager->GetList(list);
        for (int32_t i = 0; i < entries.m_count; ++i)
            if (Character* const other = entries.m_characters[i]; other != nullptr && accept(*other))
                return other;
    }
    return nullptr;
}
} // namespace

// Looks for a victim when fire is pressed with a weapon in hand and no overlay running. True means
// the victim is already recorded, so the caller has to go on to the takedown.
bool OnFootAnimController::FindTakedownVictim()
{
    CharacterBody& b = *m_body;
    if (b.m_onSeatPoint || !b.m_fireRequest || !HoldsWeapon() || m_overlayCountdown > 0)
        return false;
    if (b.m_aimReference != nullptr && b.m_aimReference->IsSet())
    {
        // An aim at a bare point, with no object behind it, tries the first player before the
        // lists are searched, and without a look swap.
        if (b.m_aimReference->GetObject() == nullptr)
        {
            CharacterManager* const manager = CharacterManager::Get();
            if (manager != nullptr && manager->GetList(Character::kPlayerList).m_count > 0)
            {
                Character* const player = manager->GetList(Character::kPlayerList).m_characters[0];
                if (player != nullptr && player != m_character && CanTakeDown(*player))
                {
                    TakeVictim(*player, false);
                    return true;
                }
            }
        }
        // An aim point farther off than the takedown reach rules the takedown out, even with
        // someone standing close by.
        const Vector4 offset = b.m_aimReference->GetSmoothedPosition().Subtract(Position());
        if (offset.Length3() > kTakedownReach)
            return false;
    }
    // The character itself has to be left out: its offset is zero, which passes both the facing
    // and the reach test.
    Character* const victim =
        FindInLists([this](const Character& other) { return &other != m_character && CanTakeDown(other); });
    if (victim == nullptr)
        return false;
    TakeVictim(*victim, true);
    return true;
}

// With perform false this only answers whether a victim is there and records nothing. With perform
// true it also needs the fire request and stores the victim for EnterTakedown.
bool OnFootAnimController::FindNearbyVictim(bool perform)
{
    CharacterBody& b = *m_body;
    if (m_overlayCountdown > 0 || (perform && !b.m_fireRequest))
        return false;
    if (b.m_targetObject != nullptr)
    {
        // Only the target is tried.
        Character* const target = FindInLists([&b](const Character& other) {
            // The cast to CharacterInterface comes first because a base part may lie at another
            // address than the whole Character, and the plain pointers would then differ.
            return static_cast<const void*>(static_cast<const CharacterInterface*>(&other)) == b.m_targetObject;
        });
        if (target == nullptr || !CanTakeDown(*target))
            return false;
        if (perform)
        {
            // Recorded by hand and not through TakeVictim, so a chosen target starts no look swap.
            target->GetBody().m_attacker = m_character;
            s_lastTakedownVictim = target;
        }
        return true;
    }
    Character* const victim =
        FindInLists([this](const Character& other) { return &other != m_character && CanTakeDown(other); });
    if (victim == nullptr)
        return false;
    if (perform)
        TakeVictim(*victim, true);
    return true;
}

// Must run before the victim's EnterTakenDown, which reads this character's clip to pick its own.
void OnFootAnimController::EnterTakedown()
{
    CharacterBody& b = *m_body;
    if (s_lastTakedownVictim != nullptr)
    {
        const Vector4 victim = s_lastTakedownVictim->GetBody().m_worldMatrix.m_rows[3];
        // A limit of pi covers a turn to any side, so the facing read below can point straight at
        // the victim.
        TurnToward(victim.Subtract(Position()), 3.1415927f);
        if (IsPlayer())
        {
            // The player is moved to 1.01 short of the victim along the new facing. With another
            // attacker it is the victim that is moved, in EnterTakenDown.
            Vector4& position = Position();
            const Vector4 facing = b.m_worldMatrix.m_rows[2];
            position =
                Vector4{victim.x - kTakedownPlacing * facing.x, victim.y, victim.z - kTakedownPlacing * facing.z, 1.0f};
        }
    }
    PlayFullBodyAnim(IsPlayer() ? 120 : 122, true);
    // Emptied once used, so a later takedown without a fresh search does not turn toward an old
    // victim.
    s_lastTakedownVictim = nullptr;
    m_postureRequest = 1;
    m_fullBodyMode = EFullBodyMode_Takedown;
}

void OnFootAnimController::UpdateTakedown()
{
    if (FullBodyFinished())
        EnterStand();
}

void OnFootAnimController::EnterTakenDown()
{
    CharacterBody& b = *m_body;
    // Null when there is no attacker or it is not a Character. The clip choice, the damage and the
    // police report all allow for that.
    Character* const attacker = dynamic_cast<Character*>(b.m_attacker);
    if (CharacterSoundBank* bank = CharacterVoices())
        bank->StopVoicesOf(m_character);
    const bool byPlayer = attacker != nullptr && attacker->GetBody().m_list == Character::kPlayerList;
    // A player's takedown costs 0.25, anything else 0.05.
    m_character->TakeDamage(byPlayer ? 0.25f : 0.05f, false);
    if (auto* const police = GetService<PoliceResponse>(EWorldService_PoliceResponse);
        police != nullptr && attacker != nullptr)
        police->ReportAttackHitCharacter(attacker, m_character);
    // The local pointer carries the attacker from here on; clearing the field keeps it out of a
    // later takedown.
    b.m_attacker = nullptr;
    if (attacker != nullptr)
    {
        const CharacterBody& a = attacker->GetBody();
        TurnToward(a.m_worldMatrix.m_rows[3].Subtract(Position()), 3.1415927f);
        // Clip 120 is the player's takedown and pairs with 121. Any other attacker's clip pairs
        // with 123.
        if (a.m_clipHandles[kFullBodyHandle].m_animation == 120)
            PlayFullBodyAnim(121, true);
        else
        {
            PlayFullBodyAnim(123, true);
            const Vector4 facing = b.m_worldMatrix.m_rows[2];
            const Vector4 at = a.m_worldMatrix.m_rows[3];
            // The victim has just turned to the attacker, so stepping back along its own facing
            // puts it 1.01 in front of him.
            Position() = Vector4{at.x - kTakedownPlacing * facing.x, at.y, at.z - kTakedownPlacing * facing.z, 1.0f};
        }
    }
    else
        PlayFullBodyAnim(123, true);
    TakeTurnRate();
    TakeRootMotion(true, false);
    b.m_extraVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    FadeOverlay();
    m_fullBodyMode = EFullBodyMode_TakenDown;
}

void OnFootAnimController::UpdateTakenDown()
{
    // Held at 0 here, in the knock-out and in the recovery, so the pause before the next takedown
    // starts when the player is up again.
    if (IsPlayer())
        KnockOutCounter() = 0;
    ApplyTurnRate();
    if (!FullBodyFinished())
        return;
    m_body->m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    // Clip 123 ends on its feet, while 121 leads on to the knock-out.
    if (FullBodyAnimation() == 123)
        return EnterStand();
    m_standTimer = kKnockOutSteps;
    m_fullBodyMode = EFullBodyMode_KnockedOut;
}

void OnFootAnimController::UpdateKnockedOut()
{
    if (IsPlayer())
        KnockOutCounter() = 0;
    // The value before the decrement is tested, so a start of 150 ends the wait on the 150th call.
    const int32_t timer = m_standTimer--;
    if (timer != 1)
        return;
    // The player stands up at once. Others die if no health is left, or get up through clip 170
    // and the Recover mode.
    if (IsPlayer())
        return EnterStand();
    if (m_body->m_health == 0.0f)
        return EnterDead();
    PlayFullBodyAnim(170, true);
    m_fullBodyMode = EFullBodyMode_Recover;
}

void OnFootAnimController::UpdateRecover()
{
    if (IsPlayer())
        KnockOutCounter() = 0;
    if (FullBodyFinished())
        EnterStand();
}

// Counts from 33 to 30, changes the player's character type on the call that finds 30, then runs
// on to 0, where it rests. The exact comparisons hold because whole numbers this small are exact
// as floats.
void OnFootAnimController::UpdateLookSwap()
{
    if (!IsPlayer() || !PlayerProfileAccess::Get().IsRewardUnlocked(kLookSwapReward))
        return;
    if (m_swapCountdown > 1.0f && m_swapCountdown != kSwapAt)
    {
        m_swapCountdown -= 1.0f;
        return;
    }
    if (m_swapCountdown == kSwapAt)
    {
        Character* const victim = m_takedownVictim;
        if (victim != nullptr)
        {
            const CharacterBody& v = victim->GetBody();
            // Nothing is changed when type and phase already match the victim's.
            if (v.m_characterType != m_body->m_characterType || v.m_randomPhase != m_body->m_randomPhase)
                m_character->ChangeCharacterType(v.m_characterType, v.m_randomPhase);
        }
        m_takedownVictim = nullptr;
        // Steps past 30 so that the swap happens once.
        m_swapCountdown = kSwapAt - 1.0f;
        return;
    }
    if (m_swapCountdown == 1.0f)
        m_swapCountdown = 0.0f;
}

// --- Scripted reactions ---------------------------------------------------------------------------------

void OnFootAnimController::EnterHoldPose()
{
    CharacterBody& b = *m_body;
    PlayFullBodyAnim(3, true);
    TakeRootMotion(true, false);
    b.m_extraVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    b.m_holdPose = true;
    m_fullBodyMode = EFullBodyMode_HoldPose;
}

// This update does not leave the mode; it just stops the drift and the turning when the clip has
// run out.
void OnFootAnimController::UpdateHoldPose()
{
    if (!FullBodyFinished())
        return;
    m_body->m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_yawRate = 0.0f;
}

void OnFootAnimController::UpdateScriptedClip()
{
    if (m_character->UpdateScriptedClips())
        return;
    m_yawRate = 0.0f;
    // A clip still pending keeps the mode, so the next call can go on with it.
    if (!m_character->HasPendingScriptedClip())
        EnterStand();
}

void OnFootAnimController::UpdateAttachedWait()
{
    if (m_overlayCountdown > 0)
        return;
    CharacterBody& b = *m_body;
    // The seat values are set just while clip 177 is started and its motion taken. Afterwards both
    // go to 0, not back to what they were.
    b.m_seatClass = 4;
    b.m_seatPosition = 5;
    PlayFullBodyAnim(177, true);
    TakeRootMotion(true, false);
    b.m_seatClass = 0;
    b.m_seatPosition = 0;
    m_fullBodyMode = EFullBodyMode_AttachedClip;
}

void OnFootAnimController::UpdateAttachedClip()
{
    CharacterBody& b = *m_body;
    // The root motion is carried into the attach displacement, turned by the vehicle's rotation.
    Vector4 step = b.m_rootMotion;
    if (b.m_attachedVehicle != nullptr)
    {
        Matrix44 matrix;
        b.m_attachedVehicle->GetMatrix(matrix);
        // The root motion's x, y and z are laid along the vehicle's three rows, so a forward step
        // of 0.1 moves the character 0.1 along the vehicle's third row, however it is turned.
        step = matrix.m_rows[0]
                   .Scale3(b.m_rootMotion.x)
                   .Add3(matrix.m_rows[1].Scale3(b.m_rootMotion.y))
                   .Add3(matrix.m_rows[2].Scale3(b.m_rootMotion.z));
    }
    b.m_attachOffsets[3].Add3InPlace(step);
    if (!FullBodyFinished())
        return;
    // The vehicle link and its offsets go before standing up, so none of them carries over into
    // the next attachment.
    b.m_attachedVehicle = nullptr;
    b.m_attachOffsets[3] = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    b.m_seatRotation = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_yawRate = 0.0f;
    MakeUpright();
    EnterStand();
}

void OnFootAnimController::EnterRetch()
{
    PlayFullBodyAnim(131, true);
    FadeOverlay();
    if (CharacterSoundBank* bank = CharacterVoices())
        bank->Say(m_character, 6);
    m_fullBodyMode = EFullBodyMode_Retch;
}

void OnFootAnimController::UpdateRetch()
{
    if (FullBodyFinished())
        EnterStand();
}
