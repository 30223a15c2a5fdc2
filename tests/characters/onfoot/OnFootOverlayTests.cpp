// The overlays on foot over the demo's clips: the weapon comes into the hand at the draw clip's
// event and leaves it at the holster overlay's, standing and walking; letting go of the weapon-out
// request holsters; the longer reload, the shell reload a press of fire ends, the pump that waits
// for the recoil; the overlay each posture of an armed character plays, and the crouched or walking
// shot fired at its overlay clip's event.
#include "characters/CharacterSeats.h"
#include "tests/characters/onfoot/OnFootTestFixture.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// Bits in the animation player's event mask. Several events can be set in one step, so they are
// tested with a mask and not by equality.
constexpr uint32_t kEventWeaponInHand = 0x02;
constexpr uint32_t kEventWeaponAway = 0x08;
const Vector4 kWalk{0.0f, 0.0f, 1.2f, 0.0f};

class OnFootOverlayTest : public OnFootTest
{
protected:
    Character* Armed(int32_t type, uint32_t rounds, uint32_t ammunition = 40)
    {
        Character* const character = Person();
        // Ammunition and the rounds in the clip are counted apart, so with the default 40 a reload
        // has something to draw on whatever the clip holds.
        const Weapon weapon(FixedWeaponDefinition(type), ammunition, rounds, false, 0);
        character->SetHeldWeapon(&weapon);
        return character;
    }
    static int32_t OverlayClip(Character* character)
    {
        // Reads the clip from the overlay's own handle, so a test can tell a mode that was entered
        // from the clip that really plays.
        return character->GetBody().m_clipHandles[OnFootAnimController::kOverlayHandle].m_animation;
    }
    static int32_t Overlay(Character* character) { return Controller(character).GetOverlayMode(); }
    static uint32_t Events(Character* character) { return character->GetBody().m_animationPlayer->GetEventMask(); }
    static uint32_t Rounds(Character* character) { return character->GetHeldWeapon()->GetRoundsInClip(); }
};

/// Where the weapon changes hands: the full-body mode then and whether the last step's events held
/// the exchange's bit.
struct Exchange
{
    // Stays -1 when the exchange never happens, which the tests catch by asking for a step above
    // 0.
    int32_t m_step = -1;
    int32_t m_mode = -1;
    bool m_onEvent = false;
};

struct ExchangeCase
{
    const char* m_name;
    bool m_walking;
    // Differs by posture: a standing draw takes over the full body, while a walking one leaves the
    // legs in the move mode.
    int32_t m_modeAtExchange;
};

class OnFootExchangeTest : public OnFootOverlayTest, public testing::WithParamInterface<ExchangeCase>
{
protected:
    /// Steps with the requests until the character's holding changes to `held`.
    Exchange StepUntilHeld(Character* character, bool held, uint32_t bit, const std::function<void()>& requests)
    {
        Exchange seen;
        // The weapon changes hands in the step after the one that raised the event, so the mask is
        // kept from before each step. Reading it only after the exchange could miss the bit.
        uint32_t previousEvents = Events(character);
        for (int32_t step = 1; step <= 90; ++step)
        {
            Step(requests);
            // Serves both directions: `held` is true while waiting for the draw and false while
            // waiting for the holster.
            if (character->HasHeldWeapon() == held)
            {
                seen.m_step = step;
                seen.m_mode = Mode(character);
                seen.m_onEvent = (previousEvents & bit) != 0;
                return seen;
            }
            previousEvents = Events(character);
        }
        return seen;
    }
};

TEST_P(OnFootExchangeTest, TheWeaponComesAtTheDrawEventAndGoesAtTheHolsterOverlaysEvent)
{
    const ExchangeCase& c = GetParam();
    Character* const person = Person();
    Weapon pistol(FixedWeaponDefinition(0), 10, 10, false, 0);
    // Does nothing in the standing case, so the same steps and requests serve both parameters.
    const auto walk = [&] {
        if (c.m_walking)
            Walk(person, kWalk);
    };
    // Ten steps bring the walker into its move before the draw begins; the standing case needs no
    // run-up.
    Steps(c.m_walking ? 10 : 1, walk);
    // The draw is requested again on each step until the weapon is in the hand.
    const Exchange drawn = StepUntilHeld(person, true, kEventWeaponInHand, [&] {
        walk();
        person->RequestDrawWeapon(&pistol);
    });
    ASSERT_GT(drawn.m_step, 0) << "never drawn";
    EXPECT_TRUE(drawn.m_onEvent) << "the weapon comes at the draw clip's event";
    EXPECT_EQ(drawn.m_mode, c.m_modeAtExchange) << "before the draw's end";
    EXPECT_EQ(person->GetHeldWeaponType(), 0);
    EXPECT_EQ(person->GetBody().m_weaponLocatorKey, GetWeaponLocatorKey(0)) << "in the right hand";

    // Forty steps with the request repeated show that a drawn weapon is not put away while it is
    // asked for.
    Steps(40, [&] {
        walk();
        person->RequestWeaponOut();
    });
    ASSERT_TRUE(person->HasHeldWeapon()) << "kept out while asked";
    // Passes only the walking, so the weapon-out request lapses here, and that alone starts the
    // holster.
    const Exchange away = StepUntilHeld(person, false, kEventWeaponAway, walk);
    ASSERT_GT(away.m_step, 0) << "never put away";
    EXPECT_TRUE(away.m_onEvent) << "the weapon goes at the holster overlay's event";
    EXPECT_EQ(away.m_mode, c.m_walking ? EFullBodyMode_Move : EFullBodyMode_HolsterWeapon);
    // The locator key goes back to 0 with the weapon, so nothing stays attached to the hand.
    EXPECT_EQ(person->GetBody().m_weaponLocatorKey, 0u);
    m_manager->RemoveCharacter(person);
}

// The last argument turns the case's name into the test's suffix, so a failure reads as Standing
// or Walking instead of an index.
INSTANTIATE_TEST_SUITE_P(StandingAndWalking, OnFootExchangeTest,
                         testing::Values(ExchangeCase{"Standing", false, EFullBodyMode_DrawWeapon},
                                         ExchangeCase{"Walking", true, EFullBodyMode_Move}),
                         [](const auto& entry) { return std::string(entry.param.m_name); });

TEST_F(OnFootOverlayTest, LettingGoOfTheWeaponOutHolstersAtTheNextOverlayStepUnlessACountdownRuns)
{
    Character* const idle = Armed(0, 10);
    Steps(3, [&] { idle->RequestWeaponOut(); });
    // Shows that clip 88 is not playing yet, so its appearance after the next step is due to the
    // missing request.
    EXPECT_NE(OverlayClip(idle), 88);
    Step();
    EXPECT_EQ(OverlayClip(idle), 88) << "the holster overlay starts at once";
    EXPECT_EQ(Mode(idle), EFullBodyMode_HolsterWeapon);

    Character* const reloading = Armed(3, 2);
    // Both requests are made in a single step. The next step makes neither, as for the idle
    // person, but now a reload is running.
    Step([&] {
        reloading->RequestWeaponOut();
        reloading->RequestReload();
    });
    ASSERT_EQ(OverlayClip(reloading), 86);
    Step();
    EXPECT_EQ(OverlayClip(reloading), 86) << "the reload's countdown holds the holster off";
    EXPECT_NE(Mode(reloading), EFullBodyMode_HolsterWeapon);
    m_manager->RemoveCharacter(idle);
    m_manager->RemoveCharacter(reloading);
}

TEST_F(OnFootOverlayTest, ALongerReloadLastsSixStepsMoreThanAShorterOne)
{
    for (const int32_t type : {0, 3, 14})
    {
        // Indexed by the bool: element 0 holds the shorter reload's countdown and element 1 the
        // longer one's.
        int32_t countdowns[2] = {};
        for (const bool longer : {false, true})
        {
            // One round leaves the clip short so there is something to load, and 400 in reserve
            // keeps the ammunition from limiting the fill.
            Character* const person = Armed(type, 1, 400);
            person->RequestReload();
            // Called directly, without a step, so the countdowns are read at their starting values
            // before anything lowers them.
            ASSERT_TRUE(Controller(person).CheckForOverlayDrawReloadHolster(EOverlayMode_Unarmed, longer));
            countdowns[longer] = Controller(person).GetOverlayCountdown();
            EXPECT_EQ(Controller(person).GetReloadCountdown(), countdowns[longer]);
            EXPECT_EQ(OverlayClip(person), OnFootAnimController::ReloadClipOf(type));
            // The clip is full as soon as the reload starts; the countdown only holds the
            // character in the reload.
            EXPECT_EQ(Rounds(person), person->GetHeldWeapon()->GetClipSize());
            m_manager->RemoveCharacter(person);
        }
        EXPECT_EQ(countdowns[1] - countdowns[0], 6) << "type " << type;
    }
}

TEST_F(OnFootOverlayTest, AShellReloadLoadsToAFullClipOrEndsAfterTheShellInHandWhenFireIsPressed)
{
    for (const bool interrupted : {false, true})
    {
        Character* const gunner = Armed(5, 2);
        // Starts with 2 rounds, so shells have to be loaded one by one before the clip reaches its
        // 8.
        Step([&] {
            gunner->RequestWeaponOut();
            gunner->RequestReload();
        });
        ASSERT_EQ(Overlay(gunner), EOverlayMode_ReloadStart);
        EXPECT_EQ(Controller(gunner).GetOverlayReturnMode(), EOverlayMode_Unarmed);
        // Loaded a shell before fire is pressed.
        int32_t steps = 0;
        // The step limit keeps a reload that never loads from hanging the test. The count carries
        // on into the next loop, whose limit of 300 therefore covers both.
        while (Rounds(gunner) < 3 && ++steps < 60)
            Step([&] { gunner->RequestWeaponOut(); });
        const uint32_t roundsAtPress = Rounds(gunner);
        while (Overlay(gunner) == EOverlayMode_ReloadStart && ++steps < 300)
            Step([&] {
                gunner->RequestWeaponOut();
                // Fire is pressed on each step until the reload leaves its start mode; in the
                // other run the loading goes on undisturbed.
                if (interrupted)
                    gunner->RequestFireAt(0, 1.0f, 0.0f);
            });
        EXPECT_EQ(Overlay(gunner), EOverlayMode_ReloadEnd);
        EXPECT_EQ(OverlayClip(gunner), 87) << "the end clip";
        // The shell already in hand still goes in: pressed at 3 rounds, the reload ends at 4. Left
        // alone it fills to 8.
        EXPECT_EQ(Rounds(gunner), interrupted ? roundsAtPress + 1 : 8u);
        // Each shell loaded leaves the reserve: 4 rounds leave 40 - (4 - 2) = 38, a full clip 40 -
        // (8 - 2) = 34.
        EXPECT_EQ(gunner->GetHeldWeapon()->GetAmmunition(), 40u - (Rounds(gunner) - 2u));
        m_manager->RemoveCharacter(gunner);
    }
}

TEST_F(OnFootOverlayTest, TheShotgunsPumpWaitsForTheWholeRecoil)
{
    Character* const gunner = Armed(12, 12);
    Step([&] { gunner->RequestWeaponOut(); });
    // Fire is requested in this one step only, so the clip goes from 12 to 11 and no second shot
    // restarts the recoil.
    Step([&] {
        gunner->RequestWeaponOut();
        gunner->RequestFireAt(0, 1.0f, 0.0f);
    });
    ASSERT_EQ(Rounds(gunner), 11u);
    ASSERT_EQ(Overlay(gunner), EOverlayMode_AwaitPump);
    // Read right after the shot, before another step lowers it, because the waiting below is
    // measured against it.
    const int32_t recoil = Controller(gunner).GetRecoilCountdown();
    ASSERT_GT(recoil, 0);
    int32_t waited = 0;
    while (Overlay(gunner) == EOverlayMode_AwaitPump && waited < 120)
    {
        Step([&] { gunner->RequestWeaponOut(); });
        ++waited;
    }
    // The extra step is the one that finds the countdown at 0: a recoil of 5 would take five steps
    // to run out and start the pump in the sixth.
    EXPECT_EQ(waited, recoil + 1) << "the pump starts at the first step the recoil has run out";
    EXPECT_EQ(Overlay(gunner), EOverlayMode_Pump);
    EXPECT_EQ(OverlayClip(gunner), 87);
    m_manager->RemoveCharacter(gunner);
}

struct PostureCase
{
    const char* m_name;
    // Called again on each step, since a posture made of requests lasts only as long as they are
    // repeated.
    std::function<void(Character*)> m_requests;
    int32_t m_overlay;
    int32_t m_clip;
};

class OnFootPostureTest : public OnFootOverlayTest, public testing::WithParamInterface<PostureCase>
{
};

TEST_P(OnFootPostureTest, AnArmedCharactersPostureChoosesItsOverlay)
{
    const PostureCase& c = GetParam();
    Character* const person = Armed(0, 10);
    // Thirty steps let the change into the posture finish, so the checks see the overlay it
    // settles in.
    Steps(30, [&] {
        person->RequestWeaponOut();
        c.m_requests(person);
    });
    EXPECT_EQ(Overlay(person), c.m_overlay);
    EXPECT_EQ(OverlayClip(person), c.m_clip);
    m_manager->RemoveCharacter(person);
}

// The standing case expects no overlay clip at all. The aiming cases come in pairs that differ
// only in the sign of the turn, and each sign has its own clip.
INSTANTIATE_TEST_SUITE_P(
    Postures, OnFootPostureTest,
    testing::Values(PostureCase{"Standing", [](Character*) {}, EOverlayMode_Unarmed, CharacterBody::kNoAnimation},
                    PostureCase{"Crouched", [](Character* c) { c->SetCrouch(true, false); },
                                EOverlayMode_ArmedIdle, 67},
                    PostureCase{"CrouchedFiring",
                                [](Character* c) {
                                    c->SetCrouch(true, false);
                                    // The only difference from the crouched case above; asking for
                                    // fire swaps the idle overlay and clip 67 for the stance and
                                    // clip 61.
                                    c->RequestFireAt(0, 1.0f, 0.0f);
                                },
                                EOverlayMode_CrouchStance, 61},
                    PostureCase{"Walking", [](Character* c) { c->SetMoveDirection(kWalk, false, false); },
                                EOverlayMode_ArmedMove, 91},
                    PostureCase{"AimingUp",
                                [](Character* c) {
                                    c->SetTurn(0.5f);
                                    c->RequestAim();
                                },
                                EOverlayMode_AimPitch, 79},
                    PostureCase{"AimingDown",
                                [](Character* c) {
                                    c->SetTurn(-0.5f);
                                    c->RequestAim();
                                },
                                EOverlayMode_AimPitch, 78},
                    // Walking ahead while aiming: strafe pair 0, its blended aim pair.
                    PostureCase{"AimingUpWalking",
                                [](Character* c) {
                                    // The same turn and aim as standing, but moving changes the
                                    // overlay from the plain aim pitch to the blended one.
                                    c->SetMoveDirection(kWalk, false, false);
                                    c->SetTurn(0.5f);
                                    c->RequestAim();
                                },
                                EOverlayMode_AimPitchBlend, 112},
                    PostureCase{"AimingDownWalking",
                                [](Character* c) {
                                    c->SetMoveDirection(kWalk, false, false);
                                    c->SetTurn(-0.5f);
                                    c->RequestAim();
                                },
                                EOverlayMode_AimPitchBlend, 104}),
    [](const auto& entry) { return std::string(entry.param.m_name); });

struct StanceShotCase
{
    const char* m_name;
    bool m_walking;
    // The full-body mode that must be reached before the shot, so that it is fired from the stance
    // and not on the way into it.
    int32_t m_fullBodyMode;
    int32_t m_overlay;
};

class OnFootStanceShotTest : public OnFootOverlayTest, public testing::WithParamInterface<StanceShotCase>
{
};

TEST_P(OnFootStanceShotTest, AShotFromAStanceLeavesAtTheOverlayClipsEvent)
{
    const StanceShotCase& c = GetParam();
    Character* const person = Armed(0, 10);
    // Repeats the weapon-out request along with the stance, because without it the character would
    // start to holster.
    const auto posture = [&] {
        person->RequestWeaponOut();
        if (c.m_walking)
            Walk(person, kWalk);
        else
            person->SetCrouch(true, false);
    };
    ASSERT_GT(StepsUntilMode(person, c.m_fullBodyMode, 60, posture), 0);
    // Five more steps in the stance show that holding it fires nothing by itself.
    Steps(5, posture);
    ASSERT_EQ(Rounds(person), 10u) << "no shot unasked";
    // The single request for fire; the steps that follow repeat only the posture.
    Step([&] {
        posture();
        person->RequestFireAt(0, 1.0f, 0.0f);
    });
    ASSERT_EQ(Overlay(person), c.m_overlay);
    EXPECT_EQ(Rounds(person), 10u) << "the shot waits for the overlay clip's event";
    int32_t steps = 0;
    // Ends at the shot or after 60 steps. If the shot never came, the count of 9 rounds below
    // fails.
    while (Rounds(person) == 10u && ++steps < 60)
        Step(posture);
    EXPECT_EQ(Rounds(person), 9u) << "one shot";
    EXPECT_GT(steps, 0);
    // The recoil plays on a handle of its own, so it does not replace the overlay clip that fired
    // the shot.
    EXPECT_EQ(person->GetBody().m_clipHandles[OnFootAnimController::kLayer2Handle].m_animation,
              OnFootAnimController::RecoilClipOf(0));
    m_manager->RemoveCharacter(person);
}

// Both stances end in an overlay other than the one they hold without firing: walking, for
// example, goes from the armed move to the aiming move.
INSTANTIATE_TEST_SUITE_P(CrouchedAndWalking, OnFootStanceShotTest,
                         testing::Values(StanceShotCase{"Crouched", false, EFullBodyMode_Crouch,
                                                        EOverlayMode_CrouchStance},
                                         StanceShotCase{"Walking", true, EFullBodyMode_Move, EOverlayMode_AimMove}),
                         [](const auto& entry) { return std::string(entry.param.m_name); });

TEST_F(OnFootOverlayTest, TheAimPitchWeighsTheAimOverlay)
{
    Character* const person = Armed(0, 10);
    Steps(10, [&] {
        person->RequestWeaponOut();
        // The turn is the value the overlay's weight must match: 0.5 here gives a weight of 0.5 on
        // the overlay layer.
        person->SetTurn(0.5f);
        person->RequestAim();
    });
    ASSERT_EQ(Overlay(person), EOverlayMode_AimPitch);
    const AnimationPlayer& player = *person->GetBody().m_animationPlayer;
    EXPECT_NEAR(player.GetLayerWeight(OnFootAnimController::kOverlayLayer), 0.5f, 1e-5f);
    m_manager->RemoveCharacter(person);
}
} // namespace
