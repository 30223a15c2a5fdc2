// The character's weapon requests, its aim reference kept or dropped by UpdateAim, and its looks.
#include "characters/ProximityList.h"
#include "tests/characters/entity/CharacterWorldFixture.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "vehicle_use/weapons/fire/AutoAim.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/// A camera at the origin looking along +z (the view looks along its third row's negative).
class AlongZCamera final : public Camera
{
public:
    Matrix44 GetMatrix() const override
    {
        // Rows 0 and 2 are negated together, which makes a half turn about y; negating row 2 alone
        // would give a mirrored matrix. Row 3 stays the identity's, so the camera is at the
        // origin.
        Matrix44 m = Matrix44::Identity();
        m.m_rows[0] = Vector4{-1.0f, 0.0f, 0.0f, 0.0f};
        m.m_rows[2] = Vector4{0.0f, 0.0f, -1.0f, 0.0f};
        return m;
    }
};

Camera* CreateAlongZCamera()
{
    return new AlongZCamera;
}

// Puts an unarmed shooter at the origin, the same place as the camera, so a bearing from one is a
// bearing from the other. The pistol is made ready in SetUp, but a test has to call Arm() before
// the shooter holds it.
class CharacterAimTest : public CharacterWorldTest
{
protected:
    void SetUp() override
    {
        CharacterWorldTest::SetUp();
        ServiceTable[EWorldService_ProximityList] = static_cast<ProximityListService*>(&m_proximity);
        // The factory has to be set before CreateCamera, so that the camera made is the one along
        // +z.
        SetCameraFactory(&CreateAlongZCamera);
        CreateCamera();
        m_shooter = OnFoot(3, Vector4{0.0f, 0.0f, 0.0f, 1.0f});
        ASSERT_NE(m_shooter, nullptr);
        // The definition's 2 is read back as the held weapon type, the 10 as the held model and
        // the 7 as the rounds in the clip.
        m_pistol = Weapon(FixedWeaponDefinition(2), 10, 7, false, 0);
    }
    // The shooter is removed while the manager and the proximity entry are still in place; the
    // base fixture is torn down last.
    void TearDown() override
    {
        DestroyCamera();
        SetCameraFactory(nullptr);
        m_manager->RemoveCharacter(m_shooter);
        ServiceTable[EWorldService_ProximityList] = nullptr;
        CharacterWorldTest::TearDown();
    }
    void Arm() { m_shooter->SetHeldWeapon(&m_pistol); }
    // Both a null reference and one that is not set count as no aim, so a test needs only this one
    // answer.
    bool Aimed() const
    {
        TargetRef* aim = nullptr;
        m_shooter->GetAimReference(aim);
        return aim != nullptr && aim->IsSet();
    }
    // A point on the ground plane round the origin: 0 degrees lies on +z and 90 on +x. A bearing
    // of 30 at distance 20 gives x = 10, z = 17.3.
    static Vector4 AtBearing(float degrees, float distance)
    {
        const float radians = degrees * 3.14159265f / 180.0f;
        return Vector4{distance * std::sin(radians), 0.0f, distance * std::cos(radians), 1.0f};
    }

    ProximityList m_proximity;
    Character* m_shooter = nullptr;
    Weapon m_pistol;
};

TEST_F(CharacterAimTest, APedestrianWithoutWeaponHoldsTheEmptyHand)
{
    EXPECT_EQ(m_shooter->GetHeldWeaponType(), -1);
    EXPECT_EQ(m_shooter->GetHeldWeaponModel(), 11);
    EXPECT_EQ(m_shooter->GetHeldWeapon(), nullptr);
    EXPECT_FALSE(m_shooter->HasHeldWeapon());
    // Without a weapon both requests are refused in the call itself: the flags are read with no
    // update in between.
    m_shooter->RequestAim();
    m_shooter->RequestFireAt(0, 1.0f, 5.0f);
    EXPECT_FALSE(m_shooter->GetBody().m_aimRequest);
    EXPECT_FALSE(m_shooter->GetBody().m_fireRequest);
    Arm();
    EXPECT_EQ(m_shooter->GetHeldWeaponType(), 2);
    EXPECT_EQ(m_shooter->GetHeldWeaponModel(), 10);
    EXPECT_EQ(m_shooter->GetHeldWeapon()->GetRoundsInClip(), 7u);
    m_shooter->ClearHeldWeapon();
    EXPECT_EQ(m_shooter->GetHeldWeaponType(), -1);
}

TEST_F(CharacterAimTest, WithWeaponsNotAllowedOnlyAimAndHolsterAreTaken)
{
    Arm();
    m_shooter->SetWeaponsAllowed(false);
    Weapon other(FixedWeaponDefinition(3), 0, 32, false, 0);
    m_shooter->RequestDrawWeapon(&other);
    m_shooter->RequestReload();
    m_shooter->RequestFireAt(1, 1.0f, 8.0f);
    // A reference to the live body, so the checks further down see what the later calls change.
    const CharacterBody& b = m_shooter->GetBody();
    EXPECT_EQ(b.m_pendingWeapon, nullptr);
    EXPECT_FALSE(b.m_reloadRequest);
    EXPECT_FALSE(b.m_fireRequest);
    m_shooter->RequestAim();
    m_shooter->RequestHolster();
    EXPECT_TRUE(b.m_aimRequest);
    EXPECT_TRUE(b.m_holsterRequest);

    m_shooter->SetWeaponsAllowed(true);
    m_shooter->RequestDrawWeapon(&other);
    // The three arguments are stored apart, as kind 1, value 1 and distance 8, which the checks
    // below read back.
    m_shooter->RequestFireAt(1, 1.0f, 8.0f);
    EXPECT_EQ(b.m_pendingWeapon, &other);
    EXPECT_TRUE(b.m_fireRequest);
    EXPECT_EQ(b.m_fireKind, 1);
    EXPECT_FLOAT_EQ(b.m_fireValue, 1.0f);
    EXPECT_FLOAT_EQ(b.m_fireDistance, 8.0f);
}

TEST_F(CharacterAimTest, TheCameraTestReleasesATargetOffToTheSideOnlyWhileStanding)
{
    Arm();
    // At 100 degrees and distance 20 the point is at x = 19.7, z = -3.5, slightly behind the
    // camera; at 30 degrees it is well in front. The -100 row tests the other side, and the moving
    // row differs from the first only in its flag.
    struct Case
    {
        float m_bearing;
        bool m_moving;
        bool m_kept;
    } cases[] = {{100.0f, false, false}, {100.0f, true, true}, {30.0f, false, true}, {-100.0f, false, false}};
    for (const Case& c : cases)
    {
        m_shooter->SetAimPoint(AtBearing(c.m_bearing, 20.0f));
        m_shooter->SetMoveDirection(Vector4{0.0f, 0.0f, 1.0f, 0.0f}, c.m_moving, false);
        m_shooter->UpdateAim(true);
        EXPECT_EQ(Aimed(), c.m_kept) << c.m_bearing << (c.m_moving ? " moving" : " standing");
        m_shooter->UpdateAim(false);
    }
    // Standing again with the first case's point, so that neither movement nor a better bearing
    // can explain the aim being kept: only the camera test is left out.
    m_shooter->SetMoveDirection(Vector4{0.0f, 0.0f, 0.0f, 0.0f}, false, false);
    m_shooter->SetAimPoint(AtBearing(100.0f, 20.0f));
    m_shooter->UpdateAim(false);
    EXPECT_TRUE(Aimed()) << "without the camera test the side target is kept";
}

TEST_F(CharacterAimTest, AimsAreDroppedBeyondReachAtTheOwnPlaceAndWithoutWeapon)
{
    Arm();
    // 119 and 121 lie on either side of the reach of 120, straight ahead, so the camera test has
    // no part in the result.
    m_shooter->SetAimPoint(AtBearing(0.0f, 119.0f));
    m_shooter->UpdateAim(true);
    EXPECT_TRUE(Aimed());
    m_shooter->SetAimPoint(AtBearing(0.0f, 121.0f));
    m_shooter->UpdateAim(true);
    EXPECT_FALSE(Aimed()) << "farther than 120";
    // The position is read back from the shooter, which makes the aim's distance exactly zero.
    Vector4 own;
    m_shooter->GetPosition(own);
    m_shooter->SetAimPoint(own);
    m_shooter->UpdateAim(true);
    EXPECT_FALSE(Aimed()) << "at its own place";
    m_shooter->ClearHeldWeapon();
    // Ten units straight ahead is within reach and in view, so only the missing weapon can account
    // for the dropped aim.
    m_shooter->SetAimPoint(AtBearing(0.0f, 10.0f));
    m_shooter->UpdateAim(true);
    EXPECT_FALSE(Aimed()) << "no weapon";
}

TEST_F(CharacterAimTest, ADeadTargetIsHeldFor120Updates)
{
    Arm();
    Character* const victim = OnFoot(4, Vector4{0.0f, 0.0f, 10.0f, 1.0f});
    ASSERT_NE(victim, nullptr);
    TargetRef target;
    target.SetObject(victim);
    // The aim follows an object here, not a point, since the countdown depends on the target's
    // health. The check on target.GetHealth() shows that the reference sees the victim's health
    // change.
    m_shooter->SetAimReference(&target);
    victim->SetHealth(0.0f);
    ASSERT_EQ(target.GetHealth(), 0.0f);
    int kept = 0;
    // Counts the updates after which the aim is still set. The bound of 200 ends the loop if the
    // aim is never dropped.
    while (Aimed() && kept < 200)
    {
        m_shooter->UpdateAim(true);
        if (Aimed())
            ++kept;
    }
    EXPECT_GE(kept, 120);
    EXPECT_LE(kept, 121);
    m_manager->RemoveCharacter(victim);
}

TEST_F(CharacterAimTest, LooksStartOutsideDrawMode2AndReleaseAimStopsThem)
{
    m_shooter->SetDrawMode(2);
    m_shooter->LookAtPoint(AtBearing(20.0f, 5.0f), 0.0f);
    EXPECT_FALSE(m_shooter->IsLooking()) << "draw mode 2";
    m_shooter->SetDrawMode(0);
    m_shooter->LookAtPoint(AtBearing(20.0f, 5.0f), 0.0f);
    EXPECT_TRUE(m_shooter->IsLooking());
    Arm();
    // The aim is at bearing 0 and the look at bearing 20, two different points, so releasing the
    // aim must leave the look running.
    m_shooter->SetAimPoint(AtBearing(0.0f, 10.0f));
    m_shooter->ReleaseAim(true);
    EXPECT_FALSE(Aimed());
    EXPECT_TRUE(m_shooter->IsLooking()) << "a look at something else than the aim goes on";
    m_shooter->StopLooking(true);
    EXPECT_FALSE(m_shooter->IsLooking());
    m_shooter->ReleaseAim(true);
    EXPECT_FALSE(m_shooter->IsLooking());
}

TEST_F(CharacterAimTest, SeatedAimLimitsBySeat)
{
    // Limits in radians. Seat 1 spans -118.5 to 28.5 degrees and its centre of -45 is the
    // midpoint; seat 2 spans -28.5 to 178.5, yet its centre is 45, not the midpoint of 75. Centres
    // therefore can't be worked out from the edges.
    struct Case
    {
        int32_t m_seat;
        float m_min;
        float m_max;
        float m_centre;
    } cases[] = {{1, -2.0682151f, 0.4974189f, -0.7853982f},
                 {2, -0.4974189f, 3.1154127f, 0.7853982f},
                 {0, -3.1154127f, 3.1154127f, 0.0f},
                 {3, -3.1154127f, 3.1154127f, 0.0f}};
    for (const Case& c : cases)
    {
        // The seat is written straight into the body: the shooter stays on foot, and no vehicle is
        // needed to ask for the limits.
        m_shooter->GetBody().m_seatPosition = c.m_seat;
        AimWindow window;
        m_shooter->GetSeatedAimLimits(window);
        EXPECT_FLOAT_EQ(window.m_edgeA, c.m_min) << c.m_seat;
        EXPECT_FLOAT_EQ(window.m_edgeB, c.m_max) << c.m_seat;
        EXPECT_FLOAT_EQ(window.m_finalYaw, c.m_centre) << c.m_seat;
        EXPECT_FLOAT_EQ(window.m_maximumRange, 100.0f);
        EXPECT_FLOAT_EQ(window.m_weight, 0.35f);
    }
}
} // namespace
