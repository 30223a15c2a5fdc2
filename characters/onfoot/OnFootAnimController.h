#pragma once

#include "characters/CharacterWorldProbe.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class AnimHandle;
class Character;
class CharacterInterface;
class ClipRef;
class VehicleBody;
class Weapon;
struct CharacterBody;

/// The full-body modes: what layer 0 plays and how it moves the character.
enum EFullBodyMode : int32_t
{
    EFullBodyMode_None = 0,
    EFullBodyMode_Stand = 1,
    EFullBodyMode_DieStart = 2,
    EFullBodyMode_DieFall = 3,
    EFullBodyMode_Dead = 4,
    EFullBodyMode_Move = 5,
    EFullBodyMode_CrouchDown = 6,
    EFullBodyMode_Crouch = 7,
    EFullBodyMode_CrouchUp = 8,
    EFullBodyMode_CrouchMove = 9,
    EFullBodyMode_CrouchTurn = 10,
    EFullBodyMode_AimStand = 11,
    EFullBodyMode_AimMove = 12,
    EFullBodyMode_EnterVehicle = 13,
    EFullBodyMode_ApproachVehicle = 14,
    EFullBodyMode_DrawWeapon = 15,
    EFullBodyMode_HolsterWeapon = 16,
    EFullBodyMode_ExitVehicle = 17,
    EFullBodyMode_ThrownOff = 18,
    EFullBodyMode_EjectedFatal = 19,
    EFullBodyMode_JumpOff = 20,
    EFullBodyMode_JumpOffLand = 21,
    EFullBodyMode_BailOut = 22,
    EFullBodyMode_FallOut = 23,
    EFullBodyMode_BailOutFlight = 24,
    EFullBodyMode_BailOutLand = 25,
    EFullBodyMode_GetUp = 26,
    EFullBodyMode_VerticalFall = 27,
    EFullBodyMode_FallLand = 28,
    EFullBodyMode_SlopeSlide = 29,
    EFullBodyMode_KnockedOver = 30,
    EFullBodyMode_KnockedLand = 31,
    EFullBodyMode_KnockedGetUp = 32,
    EFullBodyMode_Takedown = 33,
    EFullBodyMode_TakenDown = 34,
    EFullBodyMode_KnockedOut = 35,
    EFullBodyMode_Recover = 36,
    EFullBodyMode_Stumble = 37,
    EFullBodyMode_HoldPose = 38,
    EFullBodyMode_ScriptedClip = 39,
    EFullBodyMode_AttachedWait = 40,
    EFullBodyMode_AttachedClip = 41,
    EFullBodyMode_WalkOff = 42,
    EFullBodyMode_Retch = 43,
    EFullBodyMode_Count = 44,
};

/// The overlay modes: what layers 1 and 2 play over the full-body clip.
enum EOverlayMode : int32_t
{
    EOverlayMode_None = 0,
    EOverlayMode_Unarmed = 1,
    EOverlayMode_ArmedIdle = 2,
    EOverlayMode_CrouchStance = 3,
    EOverlayMode_StandStance = 4,
    EOverlayMode_ArmedMove = 5,
    EOverlayMode_AimMove = 6,
    EOverlayMode_AimPitch = 7,
    EOverlayMode_AimPitchBlend = 8,
    EOverlayMode_ReloadStart = 9,
    EOverlayMode_ReloadEnd = 10,
    EOverlayMode_AwaitPump = 11,
    EOverlayMode_Pump = 12,
    EOverlayMode_Fidget = 13,
    EOverlayMode_Off = 14,
};

/// What a full-body mode allows, one entry per mode.
enum EModeFlag : uint8_t
{
    EModeFlag_HandlesDeath = 0x01,
    EModeFlag_NoOverlayAction = 0x02,
    EModeFlag_NoMeleeHit = 0x04,
    EModeFlag_NoFall = 0x08,
    EModeFlag_NoPose = 0x10,
    EModeFlag_Lean = 0x20,
    EModeFlag_FreeForCommand = 0x40,
    EModeFlag_MayTakeDown = 0x80,
};

/// What animates a character on foot: two state machines side by side, the full-body mode on
/// layer 0 (clip, root motion, heading and transitions) and the overlay on layers 1 and 2, with the
/// lean on layer 3. It also keeps the character on the ground, carries it through falls,
/// knock-overs and throws, and plays its death and takedowns. Updated once a character step.
class OnFootAnimController
{
public:
    /// The fastest a vehicle may move for a character to get in or out: the leave and enter speeds
    /// blended half and half.
    static constexpr float kVehicleSlowEnoughSpeed = 2.75f;
    /// Whether the vehicle is slow enough to get in or out of.
    static bool VehicleSlowEnough(const VehicleBody* vehicle);
    static constexpr int32_t kNoAnimationNumber = 236;
    static constexpr float kStepsPerSecond = 30.0f;
    static constexpr float kMoveThreshold = 0.3f;
    static constexpr float kMaxTurnPerStep = 0.3839724f;
    static constexpr float kNoGroundHeight = -3.4028235e38f;
    /// Layers of the animation player.
    static constexpr int kFullBodyLayer = 0;
    static constexpr int kOverlayLayer = 1;
    static constexpr int kLayer2 = 2;
    static constexpr int kLeanLayer = 3;
    /// The character's clip handles.
    static constexpr int32_t kFullBodyHandle = 0;
    static constexpr int32_t kOverlayHandle = 1;
    static constexpr int32_t kLayer2Handle = 2;
    static constexpr int32_t kLeanHandle = 4;

    static uint8_t ModeFlags(int32_t mode);

    OnFootAnimController() = default;

    // --- Life ----------------------------------------------------------------------------------
    /// Binds the controller to its character and picks the first mode.
    void Initialise(Character* character, CharacterBody* body);
    /// The full-body, overlay and layer-2 clips are let go; the controller forgets its character.
    void ReleaseAnimations();
    void Update();

    // --- Setters and the mode state ------------------------------------------------------------
    void SetFullBodyMode(int32_t mode) { m_fullBodyMode = mode; }
    void SetOverlayMode(int32_t mode) { m_overlayMode = mode; }
    void SetOverlayReturnMode(int32_t mode) { m_overlayReturnMode = mode; }
    void SetOverlayReturnModeAwaitingPump(int32_t mode)
    {
        m_overlayReturnMode = mode;
        m_overlayMode = EOverlayMode_AwaitPump;
    }
    int32_t GetFullBodyMode() const { return m_fullBodyMode; }
    int32_t GetOverlayMode() const { return m_overlayMode; }
    int32_t GetPostureRequest() const { return m_postureRequest; }
    int32_t GetOverlayCountdown() const { return m_overlayCountdown; }
    int32_t GetSavedSeat() const { return m_savedSeat; }
    float GetSpeed() const { return m_speed; }
    float GetLean() const { return m_lean; }
    float GetCrouchBlend() const { return m_crouchBlend; }
    int32_t GetStandTimer() const { return m_standTimer; }
    int32_t GetStrafeQuadrant() const { return m_strafeQuadrant; }
    float GetLandingDamage() const { return m_landingDamage; }
    float GetGroundHeight() const { return m_groundHeight; }
    float GetYawRate() const { return m_yawRate; }
    const float* GetLocomotionWeights() const { return m_locomotionWeights; }
    bool IsAirborne() const { return m_airborne; }
    void SetAirborne(bool airborne) { m_airborne = airborne; }
    float GetWalkSpeed() const { return m_clipSpeeds[0]; }
    float GetJogSpeed() const { return m_clipSpeeds[1]; }
    float GetRunSpeed() const { return m_clipSpeeds[2]; }
    float GetStrafeSpeed() const { return m_clipSpeeds[3]; }
    float GetSpeedThresholdA() const { return m_clipSpeeds[0]; }
    float GetSpeedThresholdB() const { return m_clipSpeeds[1]; }
    float GetSpeedThresholdC() const { return m_clipSpeeds[2]; }
    /// The velocity the character moves at, units per second.
    const Vector4& GetVelocity() const;
    /// The ground record the last probe handed over.
    const GroundContactRecord& GetLastGroundContact() const { return m_lastGround; }
    /// Sets the clip speeds in place of those measured (walk, jog, run, strafe).
    void SetClipSpeeds(float walk, float jog, float run, float strafe);

    // --- Predicates ----------------------------------------------------------------------------
    bool IsInVehicleTransitionOrThrown() const;
    bool IsCrouching() const;
    int32_t GetCrouchStage() const;
    bool IsAirborneOrDown() const;
    bool IsThrownAndLanding() const;
    bool IsLandingFromThrow() const;
    bool IsFalling() const;
    bool IsKnockedOver() const;
    bool IsSliding() const;
    bool IsGettingUp() const;
    bool IsKnockedOut() const;
    bool IsLowToTheGround() const;
    bool IsAttachedOrWalkingOff() const;
    /// Not free for a command: busy in an animation, or holding a weapon.
    bool IsBusy() const;
    /// Busy in an animation (or not on foot, dead, standing on a body); a held weapon is no matter.
    bool IsBusyInAnimation() const;
    bool MayStartTakedown();
    bool MayInterrupt() const;

    // --- Playing -------------------------------------------------------------------------------
    void PlayFullBodyAnim(int32_t animation, bool fade);
    void PlayFullBodyClip(const ClipRef& clip, int32_t animation);
    /// Answers the clip's length in seconds (0 when missing).
    float PlayOverlayAnim(int32_t animation, bool once, bool fade);
    void PlayLayer2Anim(int32_t animation);
    void PlayLeanAnim(int32_t animation);
    void TakeRootMotion(bool worldSpace, bool keepSign);
    void TakeRootMotionWithOffset(const Vector4& offset, bool worldSpace, bool keepSign);
    void TakeTurnRate();
    void ApplyTurnRate();
    void MakeUpright();
    bool TurnToward(const Vector4& direction, float largestAngle);
    float ClipSpeed(int32_t animation) const;
    /// The overlay clip fades out and the overlay mode becomes the one given.
    void FadeOverlay(int32_t mode = EOverlayMode_Unarmed);
    void OverlayOff();

    // --- Standing, moving, crouching and aiming -------------------------------------------------
    void EnterStand(bool instant = false);
    void EnterMove(float speed, bool keepPhase);
    void StartLocomotion(float speed);
    void SetLocomotionWeights(float crouch);
    void EnterCrouchDown();
    void EnterAimStand();
    void EnterAimMove(bool keepPhase);
    void EnterStumble();
    bool StartMovingFromInput();
    void UpdateStrafe();
    /// The strafe pair that accepts the angle, tried in the weapon type's order (6 none).
    static int32_t FindStrafePair(float angle, int32_t current, int32_t weaponType);
    static bool StrafePairAccepts(int32_t pair, float angle, float& weight);
    void UpdateLean();
    void FaceTarget();
    void AimHead();

    // --- Ground, falls, knock-overs and throws --------------------------------------------------
    void HandleGroundContact(const GroundContactRecord& record);
    bool ProbeStep();
    void ApplyFriction(float airFactor);
    void SetVerticalFallMode(bool bigDrop, bool clearRootMotion);
    void EnterSlopeSlide();
    bool HandleImpact(const Vector4& velocity, const Vector4& contact, PhysicsBody* body, int32_t forced);
    void EnterKnockedOver(const Vector4& push, const Vector4& contact, PhysicsBody* body);
    /// The police hear which vehicle, if the body is one, knocked the character over.
    void ReportVehicleHit(const PhysicsBody* body) const;
    void LaunchIntoAir(const Vector4& velocity, bool pushOffGround);
    bool IsStuck();
    void EnterThrownOff();
    void EnterEjectedFatal();
    void EnterJumpOff();
    void EnterBailOut();
    void EnterFallOut();
    bool TestFootRoom() const;
    bool TestHeadRoom(float groundHeight) const;
    bool TestSlopeWall(const Vector4& direction) const;
    /// The landing weight of a throw at a speed.
    static float BailOutLandingDamage(float vehicleSpeed);
    /// Fall damage for a landing at a vertical speed.
    static float FallDamage(float verticalSpeed);
    /// The damage weight of a knock-over at a closing speed a step.
    static float KnockOverWeight(float closing, bool player);

    // --- Dying, takedowns and scripted reactions ------------------------------------------------
    void EnterDieStart();
    void EnterDead();
    void EnterTakedown();
    void EnterTakenDown();
    void EnterHoldPose();
    void EnterRetch();
    bool FindTakedownVictim();
    bool FindNearbyVictim(bool perform);
    bool CanTakeDown(const Character& victim) const;

    // --- Weapons on foot ------------------------------------------------------------------------
    /// Fires the held weapon when asked (for real through the weapon fire, or only shown), with
    /// the muzzle flash and the recoil clip.
    void FireWeapon();
    void RequestFirePosture();
    /// The recoil and reload clips of weapon types 0-14 (-1 past them).
    static int32_t RecoilClipOf(int32_t weaponType);
    static int32_t ReloadClipOf(int32_t weaponType);
    /// Weapon types 5 and 12 are loaded a shell at a time.
    static bool ReloadsShellByShell(int32_t weaponType) { return weaponType == 5 || weaponType == 12; }
    int32_t GetRecoilCountdown() const { return m_recoilCountdown; }
    int32_t GetReloadCountdown() const { return m_reloadCountdown; }
    /// Puts the fire and reload countdowns where a test wants them.
    void SetCountdowns(int32_t recoil, int32_t reload)
    {
        m_recoilCountdown = recoil;
        m_reloadCountdown = reload;
    }
    int32_t GetStanceCountdown() const { return m_stanceCountdown; }
    int32_t GetOverlayReturnMode() const { return m_overlayReturnMode; }
    int32_t GetAimOverlayState() const { return m_aimOverlayState; }
    /// Starts a one-shot draw, reload or holster overlay when one is due (the overlay mode stays,
    /// its countdown keeps it busy); a shell reload hands back `returnMode` when it ends; a longer
    /// whole-clip reload lasts 3 steps past its clip, a shorter one 3 steps less.
    bool CheckForOverlayDrawReloadHolster(int32_t returnMode, bool longer);
    /// The aim-up or aim-down overlay weighted by the aim pitch.
    void UpdateAimPitch(bool restart);
    /// The blended aim-up or aim-down pair of the strafe quadrant, weighted by the aim pitch.
    void UpdateAimPitchBlend(bool restart);
    /// A living character hit by a shot flinches on layer 2, not twice alike in a row.
    void UpdateFlinch();
    /// Plays an idle fidget the character type's mask allows (overlay 13).
    void PlayFidget();
    /// The fidget index 0-8 drawn from the randoms until the mask (a bit per excluded fidget)
    /// allows one; -1 after nine refused draws.
    template <typename Random>
    static int32_t DrawFidget(uint32_t excluded, Random&& random)
    {
        for (int32_t draw = 0; draw < kFidgetDraws; ++draw)
        {
            const int32_t index = static_cast<int32_t>(random() * 8.5f);
            if ((excluded & (1u << index)) == 0)
                return index;
        }
        return -1;
    }
    /// What decides an idle fidget: the character's base clip group, list and full-body clip, the
    /// fidgets its type's mask excludes (a bit each) and the era.
    struct FidgetContext
    {
        int32_t m_baseGroup = -1;
        int32_t m_list = 0;
        int32_t m_fullBodyClip = -1;
        uint32_t m_excluded = 0;
        bool m_nowEra = false;
    };
    /// The overlay clip of an idle fidget, or -1 for none. A talker standing unarmed (clip group 19
    /// or 113, or the kerb people's list) says an idle phrase four times in ten and gestures with
    /// the phrase (not on the kerb); any other time a fidget the mask allows. `say` answers the
    /// phrase said (0-5) or a negative value when nothing was said.
    template <typename Random, typename Say>
    static int32_t ChooseFidgetClip(const FidgetContext& context, Random&& random, Say&& say)
    {
        const bool talker = context.m_baseGroup == 19 || context.m_baseGroup == 113 || context.m_list == kTalkerList;
        if (talker && context.m_fullBodyClip == kUnarmedStandClip && random() < kTalkChance)
        {
            const int32_t phrase = say();
            if (phrase < 0 || phrase >= kTalkGestures || context.m_list == kTalkerList)
                return -1;
            return (context.m_nowEra ? kNowTalkGestures : kThenTalkGestures)[phrase];
        }
        const int32_t index = DrawFidget(context.m_excluded, random);
        return index < 0 ? -1 : kFirstFidgetClip + index;
    }
    static constexpr int32_t kTalkerList = 4;
    static constexpr int32_t kUnarmedStandClip = 2;
    static constexpr float kTalkChance = 0.4f;
    static constexpr int32_t kIdleTalkCategory = 2;
    static constexpr int32_t kTalkGestures = 6;
    static constexpr int32_t kNowTalkGestures[kTalkGestures] = {15, 16, 20, 17, 18, 19};
    static constexpr int32_t kThenTalkGestures[kTalkGestures] = {15, 20, 16, 17, 18, 19};
    /// The flinch after the last one: a drawn index equal to the last moves on by one (mod 2).
    static int32_t NextFlinch(int32_t drawn, int32_t last) { return drawn == last ? (drawn + 1) % 2 : drawn; }
    static constexpr int32_t kFidgetDraws = 9;
    static constexpr int32_t kFirstFidgetClip = 6;
    void SetDrawWeaponMode();
    void SetHolsterWeaponMode();
    /// Modes 15 and 16: moving breaks off; at the clip's end the character stands.
    void UpdateDrawOrHolster();
    void TakeWeaponInHand();
    void PutWeaponAway();

    // --- Getting into and out of vehicles (OnFootVehicleEntry.cpp, OnFootVehicleExit.cpp) --------
    /// A planned sequence of clips ended by kNoAnimationNumber, with the commit step (before it an
    /// entry may be aborted, after it an exit), the occupant reaction and the seat position.
    struct VehicleSequence
    {
        int32_t m_steps[5] = {kNoAnimationNumber, kNoAnimationNumber, kNoAnimationNumber, kNoAnimationNumber,
                              kNoAnimationNumber};
        int32_t m_commitStep = -1;
        int32_t m_occupantReaction = 0;
        int32_t m_seatPosition = 1;
    };
    /// Who sits in the seat an entry goes for.
    enum EOccupant : int32_t
    {
        EOccupant_None = 0,
        EOccupant_Alive = 1,
        EOccupant_Dead = 2,
    };
    static VehicleSequence PlanCarEntrySequence(int32_t seat, bool doorOpen, int32_t occupant, bool occupantInSeat,
                                                bool shuffle);
    /// `rightHeight` is the height of the motorbike's right axis (below 0: it lies on its right side).
    static VehicleSequence PlanBikeEntrySequence(int32_t seat, bool lyingDown, float rightHeight, bool forced,
                                                 int32_t occupant);
    /// The exit kind may become 5 (bail out) at the bail-out speed.
    static VehicleSequence PlanCarExitSequence(int32_t& exitKind, bool seatChanged, bool doorWasOpen, int32_t seatClass,
                                               bool dead, float vehicleSpeed);
    void StartVehicleEntry();
    void PlanCarEntry();
    void PlanBikeEntry(bool forced);
    void CompleteVehicleEntry();
    void LeaveVehicle();
    void PlanCarExit();
    void PrepareExit();
    void PrepareHopOut();
    void PrepareBikeExit();
    /// Cancels a transition that may still be cut short when the vehicle moves at the velocity.
    bool AbortVehicleTransition(const Vector4& vehicleVelocity, bool thenStand);
    void PlaceOnFoot(const Matrix44* matrix);
    void PlaceAtSeat();
    void GetOffAttachedVehicle();
    /// The occupant to pull out is told to leave its seat (and its door moved when asked).
    void MakeOccupantLeave(bool moveDoor);
    /// The door cues of a car clip's events (0x01 and 0x40) and the motorbike cues.
    void DoorCueWithClip();
    void DoorSoundCueWithClip();
    void MoveSeatDoor(int32_t seat);
    void SwingDoor(VehicleBody* vehicle, int32_t doorNode);
    /// A character flung from a linked vehicle lets go of it: the door swings when it was closed,
    /// the vehicle state is reset keeping the seat position and class, the door fields cleared.
    void LetGoOfVehicle();
    /// The unlink of a character that lands while getting out: the vehicle state reset (keeping
    /// the seat position and class when asked), the seat saved, the door fields cleared, airborne
    /// while above the known ground.
    void UnlinkOnContact(bool keepSeatSet);
    /// Whether the character is placed along the vehicle by a transition this step.
    bool IsPlacedByVehicle() const;
    const int32_t* GetActionSequence() const { return m_actionSequence; }
    int32_t GetSequenceStep() const { return m_sequenceStep; }
    int32_t GetCommitStep() const { return m_commitStep; }
    int32_t GetOccupantReaction() const { return m_occupantReaction; }
    bool IsDoorWasOpen() const { return m_doorWasOpen; }
    Character* GetOccupantToPullOut() const { return m_pullOut; }

    // --- Shared by the whole game -----------------------------------------------------------------
    static int32_t GetFallCounter();
    static int32_t GetKnockOutCounter();
    static void ResetPlayerCounters(int32_t fall, int32_t knockOut);
    static Character* GetLastTakedownVictim();

private:
    void ForcedTransitions();
    void UpdateFullBodyMode();
    void UpdateOverlayMode();
    // The overlay modes (OnFootOverlays.cpp).
    bool OverlayCountdownRuns();
    void UpdateUnarmedOverlay();
    void UpdateArmedIdleOverlay();
    void UpdateStanceOverlay(bool crouched);
    void UpdateArmedMoveOverlay();
    void UpdateAimMoveOverlay();
    /// The aim-pitch overlay (7) or its blended form (8).
    void UpdateAimOverlay(bool blended);
    void UpdateFidgetOverlay();
    void UpdateReloadEnd();
    void UpdateAwaitPump();
    void UpdatePump();
    void EnterArmedIdle();
    void EnterStance(bool crouched);
    void EnterArmedMove();
    void EnterAimMoveOverlay();
    void EnterAimPitch();
    void EnterAimPitchBlend();
    void AwaitPump(int32_t returnMode);
    void SaveFireRequest();
    /// At the overlay clip's first event a saved fire request is fired.
    void FireAtOverlayEvent();
    /// Plays a looping overlay clip in step with the full-body clip, unless it already plays.
    void PlayOverlaySynchronised(int32_t animation, bool restart);
    void UpdateRunSwings();
    void FadeRunSwings();
    // The shell reload (OnFootShellReload.cpp).
    void StartShellReload(int32_t returnMode);
    void UpdateShellReload();
    void StartWholeClipReload(bool longer);
    void RaiseLayer1();
    void HandleAnimationEvents();
    void CountDown();
    void CheckVehicleLink();

    void UpdateStand();
    void UpdateMove();
    void UpdateCrouchDown();
    void UpdateCrouch();
    void UpdateCrouchUp();
    void UpdateCrouchMove();
    void UpdateCrouchTurn();
    void UpdateAimStand();
    void UpdateAimMove();
    void UpdateStumble();
    void UpdateLookSwap();
    void PlayCrouchedClip();
    /// The desired speed, projected on the facing while aiming.
    float CrouchDesiredSpeed();
    void PlayStrafePair(int32_t pair);

    void KeepOnWorld(GroundContactRecord& record, bool& done);
    void Land(GroundContactRecord& record);
    void UnstickPlayer();
    void UpdateThrownOff();
    void UpdateEjectedFatal();
    void UpdateJumpOff();
    void UpdateJumpOffLand();
    void UpdateBailOut();
    void UpdateFallOut();
    void UpdateBailOutFlight();
    void UpdateBailOutLand();
    void UpdateGetUp();
    void UpdateVerticalFall();
    void UpdateFallLand();
    void UpdateSlopeSlide();
    void UpdateKnockedOver();
    void UpdateKnockedLand();
    void UpdateKnockedGetUp();
    void PrepareThrow();
    void WallRelaunch();
    bool NearGround(float margin) const;
    void SnapToGround();

    void UpdateDieStart();
    void UpdateDieFall();
    void UpdateDead();
    void UpdateTakedown();
    void UpdateTakenDown();
    void UpdateKnockedOut();
    void UpdateRecover();
    void UpdateHoldPose();
    void UpdateScriptedClip();
    void UpdateAttachedWait();
    void UpdateAttachedClip();
    void UpdateRetch();
    void TakeVictim(Character& victim, bool lookSwap);

    void UpdateApproachVehicle();
    void UpdateEnterVehicle();
    void UpdateExitVehicle();
    void UpdateWalkOff();
    void GiveUpApproach();
    void SeatInVehicle();
    void TakeSeat(VehicleBody& vehicle, int32_t seat);
    void TellVehicleOfSeat(VehicleBody& vehicle, int32_t seat);
    /// Lets go of the full-body, layer-2 and lean clips.
    void ReleaseTransitionHandles();
    /// The stand point of the planned way out in the vehicle's frame.
    Vector4 ExitStandPointInVehicle(const VehicleBody& vehicle) const;
    void StayAtOutsideSeat();
    void PlayTransitionStep(int32_t animation, bool backwards);
    /// The vehicle a transition works on: the linked one, else the current one.
    VehicleBody* TransitionVehicle() const;
    /// The occupant to pull out while it is still one of the vehicle's occupants; forgotten once gone.
    Character* LiveOccupantToPullOut();
    Character* OccupantOfSeat(VehicleBody* vehicle, int32_t seat) const;
    /// Places the character along the vehicle: the transition's place in the vehicle's frame moves
    /// by its step, the facing turns toward its end.
    void PlaceAlongVehicle();
    void StartTransitionPlace();
    /// The clip's run from the current place to the end (vehicle frame) and facing.
    void AlignTransition(int32_t animation, const Vector4& end, const Vector4& endFacing);
    void AlignToDoor(int32_t seat, int32_t animation);
    /// A motorbike's sitting clip (137, 138) ends at the rider's seat point, facing the bike's way.
    void AlignToSeat(int32_t animation);
    /// The shuffle (132) runs from one seat's point to the other's; the facing stays.
    void AlignShuffle(int32_t seatFrom, int32_t seatTo, int32_t animation);
    void AlignExit(int32_t animation, bool fromSeat);
    void HandleVehicleEvents(uint32_t events);
    void ClearDoorFields();
    void FinishExit();

    bool IsPlayer() const;
    bool FullBodyFinished() const;
    AnimHandle& FullBodyHandle() const;
    /// The character's clip handle of that index, emptied when its instance has left the layer.
    AnimHandle& LiveHandle(int32_t index, int layer) const;
    int32_t FullBodyAnimation() const;
    int32_t WeaponType() const;
    bool HoldsWeapon() const;
    float DesiredSpeed() const;
    Vector4& Position() const;
    Vector4& Velocity() const;
    Vector4& RootMotion() const;
    float RandomUnit() const;
    /// The clip of an animation number in the character's look-up set.
    ClipRef FindClip(int32_t animation, bool overlay) const;

    Character* m_character = nullptr;
    CharacterBody* m_body = nullptr;
    int32_t m_fullBodyMode = EFullBodyMode_None;
    int32_t m_overlayMode = EOverlayMode_None;
    int32_t m_overlayReturnMode = EOverlayMode_Unarmed;
    int32_t m_postureRequest = 1;
    float m_locomotionWeights[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_actionSequence[5] = {kNoAnimationNumber, kNoAnimationNumber, kNoAnimationNumber, kNoAnimationNumber,
                                   kNoAnimationNumber};
    int32_t m_sequenceStep = 0;
    int32_t m_commitStep = -1;
    float m_doorAngle = 0.0f;
    int32_t m_doorNode = 0;
    int32_t m_occupantReaction = -2;
    float m_speed = 0.0f;
    float m_previousSpeed = 0.0f;
    int32_t m_strafeQuadrant = 6;
    int32_t m_aimOverlayState = 6;
    Weapon* m_pendingWeapon = nullptr;
    Character* m_takedownVictim = nullptr;
    int32_t m_overlayCountdown = 0;
    int32_t m_weaponTypeAtStand = 0;
    int32_t m_recoilCountdown = 0;
    int32_t m_reloadCountdown = 0;
    int32_t m_stuckCountdown = -2;
    float m_groundHeight = kNoGroundHeight;
    float m_landingDamage = 0.0f;
    float m_clipSpeeds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_crouchBlend = 0.0f;
    float m_aimPitchBlend = 0.0f;
    float m_swapCountdown = 0.0f;
    int32_t m_flinchCountdown = 0;
    int32_t m_lastFlinch = -1;
    int32_t m_savedSeat = -2;
    float m_speedScale = 1.0f;
    float m_lean = 0.0f;
    bool m_reloadInterrupted = false;
    bool m_reloadPending = false;
    bool m_doorWasOpen = true;
    bool m_locomotionFlags[2] = {};
    bool m_airborne = false;
    bool m_savedFireRequest = false;
    int32_t m_savedFireMode = 0;
    float m_savedFireValue = 0.0f;
    bool m_raiseLayer1 = false;
    bool m_groundReported = false;
    bool m_bikeTransition = false;
    int32_t m_standTimer = 0;
    /// The occupant being pulled out (checked against the vehicle's occupants before each use).
    Character* m_pullOut = nullptr;
    bool m_pulledOutDead = false;
    bool m_forcedBikeEntry = false;
    /// The transition's place in the vehicle's frame, its facing, the move of each step and the
    /// facings it turns between.
    bool m_placing = false;
    Vector4 m_transitionPlace{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_transitionFacing{0.0f, 0.0f, 1.0f, 0.0f};
    Vector4 m_alignMove{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_alignFromFacing{0.0f, 0.0f, 1.0f, 0.0f};
    Vector4 m_alignToFacing{0.0f, 0.0f, 1.0f, 0.0f};
    int32_t m_alignSteps = 0;
    int32_t m_alignStep = 0;
    Vector4 m_stuckCheckPosition{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_stanceCountdown = 0;

    // Character state kept beside the controller.
    float m_yawRate = 0.0f;
    bool m_deadMark = false;
    int32_t m_leanAnimation = -1;
    GroundContactRecord m_lastGround;
};
