// Impacts: a body running into a character on foot pushes it or knocks it over, and the knocked
// character lands and gets up.
#include "characters/Character.h"
#include "characters/CharacterBody.h"
#include "characters/onfoot/OnFootAnimController.h"
#include "characters/onfoot/OnFootShared.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "physics/world/PhysicsBody.h"
#include "sound/GameAudioServices.h"
#include "vehicles/bodies/VehicleEntityOwner.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

#include <cmath>

using namespace OnFootShared;

namespace
{
// HandleImpact turns a body's velocity into a closing speed per step and picks the outcome: a
// player running into the body pushes it away, and a body heavier than 100 that closes at more
// than 0.2 per step shoves the character or knocks it over. EnterKnockedOver then throws the
// character at a fixed speed and sets the mode. From there the three Update methods follow one
// another through fall, landing and getting up, each moving on when its clip has finished, the
// first two only once m_airborne is cleared. A character without health goes to EnterDead after
// landing.
constexpr float kKnockOverMass = 100.0f;
constexpr float kKnockOverCap = 0.73333335f;
constexpr float kKnockOverCapSquared = 0.48888892f;
constexpr float kKnockOverAngle = 0.7853982f;
constexpr float kKnockOverSpeed = 10.0f;

CharacterSoundBank* CharacterVoices()
{
    return GetService<CharacterSoundBank>(EService_CharacterSoundBank);
}
} // namespace

// --- Knock-overs ------------------------------------------------------------------------------------

void OnFootAnimController::ReportVehicleHit(const PhysicsBody* body) const
{
    VehicleBody* const vehicle = VehicleOfPhysicsBody(body);
    PoliceResponse* const police = GetService<PoliceResponse>(EWorldService_PoliceResponse);
    if (vehicle != nullptr && police != nullptr)
        police->ReportVehicleHitCharacter(vehicle, m_character);
}

bool OnFootAnimController::HandleImpact(const Vector4& velocity, const Vector4& contact, PhysicsBody* body,
                                        int32_t forced)
{
    if (m_body == nullptr || m_character == nullptr)
        return false;
    CharacterBody& b = *m_body;
    // Set before the tests below, so a contact without a body, or with a character that has no
    // health left, restarts the countdown too.
    b.m_poseCountdown = 10;
    if (body == nullptr || (b.m_health == 0.0f && forced == 0))
        return false;
    const Vector4 h = velocity.Scale3(1.0f / kStepsPerSecond);
    if (h.Length3() < 0.2f || b.m_onSeatPoint)
        return false;
    const Vector4 direction = FlatNormalised(h, 0.0f);
    const Vector4 own = b.m_extraVelocity.Scale3(1.0f / kStepsPerSecond).Add3(b.m_rootMotion);
    // Closing speed per step: the body's flat speed less the character's own speed along the same
    // heading. A body at 0.5 behind a character moving away at 0.4 gives 0.1, too slow to knock it
    // over; against one coming at 0.1 it gives 0.6.
    const float l = std::hypot(h.x, h.z) - own.Dot3(direction);
    const float mass = body->GetMass();

    // The player running into a body pushes it.
    if (IsPlayer() && m_fullBodyMode == EFullBodyMode_Move && DesiredSpeed() >= 0.95f * m_clipSpeeds[2] && l > 0.0f)
    {
        Vector4 push = FlatNormalised(contact.Negate3(), 0.0f);
        const Vector4 bodyForward = body->GetRotationMatrix().m_rows[2];
        if (std::fabs(push.Dot3(bodyForward)) > 0.75f)
            push = push.Scale3(3.0f);
        push = push.Scale3(10.0f);
        if (l < 0.3f)
            push = push.Scale3(0.3f);
        // The factors multiply: a body of mass 50 met off its forward axis at l = 0.25 gets 10 *
        // 0.3 * 2 = 6, one of mass 800 met along that axis at 0.5 gets 3 * 10 * 0.5 = 15.
        push = push.Scale3(mass < kKnockOverMass ? 2.0f : (mass == 800.0f ? 0.5f : 0.05f));
        body->Wake();
        body->ApplyImpulseAtPoint(push, contact.Negate3());
    }

    if (mass > kKnockOverMass && l > 0.2f && !InSet(m_fullBodyMode, {24, 30, 31, 32}))
    {
        Vector4 along = h;
        along.y = along.y > 0.0f ? along.y * 1.0125f : 0.0f;
        const float alongLength = along.Length3();
        along = alongLength > 0.0f ? along.Scale3(1.0f / alongLength) : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        const float g = l > 1.0f ? l / (mass * 3.0f) * 260.0f : 1.0f;
        Vector4 push = along.Scale3(g / kStepsPerSecond).Add3(h);
        if (push.Dot3(push) >= kKnockOverCapSquared)
            push = push.Scale3(kKnockOverCap / push.Length3());
        // In these modes the character is only shoved: the push is added to its velocity, with no
        // damage, police report or change of mode.
        if (InSet(m_fullBodyMode, {18, 24, 25}))
            b.m_extraVelocity.Add3InPlace(push.Scale3(kStepsPerSecond));
        else
        {
            const float w = KnockOverWeight(l, IsPlayer());
            if (!InSet(m_fullBodyMode, {30, 31}))
                ReportVehicleHit(body);
            if (!(InSet(m_fullBodyMode, {22, 23, 24}) && forced != 0))
                m_character->TakeDamage(w, false);
            EnterKnockedOver(push, contact, body);
        }
        // The pedestrians hear of the hit: the one knocked over turns to where the body came from.
        if (auto* const pedestrians = GetService<PedestrianManager>(EWorldService_PedestrianManager))
            pedestrians->NotifyBumped(m_character, body, body->GetPosition());
    }
    // True means only that the impact passed the early tests; the character may have been neither
    // shoved nor knocked over.
    return true;
}

void OnFootAnimController::EnterKnockedOver(const Vector4& push, const Vector4& contact, PhysicsBody* body)
{
    CharacterBody& b = *m_body;
    if (InSet(m_fullBodyMode, {13, 14, 17, 18, 19, 20, 21, 22, 24, 25, 26}))
    {
        // When the abort is refused, the knock-over is dropped before any velocity, clip or mode
        // is set here.
        if (!AbortVehicleTransition(push, false))
            return;
    }
    else
        b.m_seatClass = 0;
    float x = contact.x;
    float z = contact.z;
    if (body != nullptr)
    {
        const Matrix33& rotation = body->GetRotationMatrix();
        x = contact.Dot3(rotation.m_rows[0]);
        z = contact.Dot3(rotation.m_rows[2]);
    }
    // Only the heading of the push is kept: the character leaves at speed 10 however hard the hit
    // was.
    const Vector4 flat = FlatNormalised(push, 0.0f).Scale3(kKnockOverSpeed);
    // A contact whose x and z differ in sign turns the throw by -45 degrees, otherwise by +45: x =
    // 0.8, z = -0.3 gives -45.
    const bool mirrored = (x < 0.0f && z > 0.0f) || (x >= 0.0f && z <= 0.0f);
    b.m_extraVelocity = RotateAboutUp(flat, mirrored ? -kKnockOverAngle : kKnockOverAngle);
    m_character->StopScriptedClips();
    PlayFullBodyAnim(124, true);
    b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    TakeTurnRate();
    // Holds UpdateKnockedOver back from the landing clip until the flag is cleared, even if the
    // fall clip ends first.
    m_airborne = true;
    FadeOverlay();
    m_fullBodyMode = EFullBodyMode_KnockedOver;
}

void OnFootAnimController::UpdateKnockedOver()
{
    ApplyFriction(0.5f);
    if (FullBodyFinished() && !m_airborne)
    {
        PlayFullBodyAnim(127, true);
        TakeRootMotion(true, false);
        m_fullBodyMode = EFullBodyMode_KnockedLand;
        return;
    }
    if (!FullBodyFinished())
        ApplyTurnRate();
}

void OnFootAnimController::UpdateKnockedLand()
{
    ApplyFriction(0.5f);
    if (m_airborne || !FullBodyFinished())
        return;
    if (m_body->m_health == 0.0f)
        return EnterDead();
    PlayFullBodyAnim(128, true);
    // Drops what friction has left of the throw, so the character doesn't slide on while getting
    // up.
    m_body->m_extraVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    TakeRootMotion(true, false);
    TakeTurnRate();
    m_fullBodyMode = EFullBodyMode_KnockedGetUp;
}

void OnFootAnimController::UpdateKnockedGetUp()
{
    ApplyTurnRate();
    if (!FullBodyFinished())
        return;
    CharacterBody& b = *m_body;
    b.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_yawRate = 0.0f;
    b.m_stanceMarks[0] = 1;
    b.m_stanceMarks[1] = 1;
    if (CharacterSoundBank* bank = CharacterVoices())
        bank->Say(m_character, 3);
    EnterStand();
    FadeOverlay();
}
