/*
 * Circles a camera round a dead character and runs the matching screen effect, with the effect in
 * the lead. DeathCamera::Attach places the camera and adds a DeathEffect. Each DeathEffect::Update
 * then sets m_effectRunning, updates the current camera and clears the flag, and the camera moves
 * only while the flag is set. Both share the DeathCameraState singleton: the effect writes the
 * turn factor and the blur, the camera reads them. The effect also sets the game's time scale and
 * posts "playerDead".
 */
#include "control/camera/modes/DeathCamera.h"

#include "control/camera/CameraEffectManager.h"
#include "control/camera/ScreenQuad.h"
#include "control/camera/modes/CameraViewParameters.h"
#include "control/camera/modes/CharacterCameraSupport.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/app/timing/GameSpeed.h"
#include "core/time/EventDispatcher.h"
#include "core/registry/ServiceTable.h"
#include "world/seams/PresentationSeams.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kStep = 1.0f / 120.0f;
constexpr float kApproachEnd = 0.4f;
constexpr float kApproachRate = 0.01f;
constexpr float kDiagonal = 0.70710677f;
constexpr float kTargetRise = 0.3f;
constexpr float kTurnRate = 0.012f;
constexpr float kProbeShortening = 0.99f;
constexpr float kClosenessRate = 0.04f;
constexpr float kEaseOut = 0.03f;
constexpr float kHitDistanceShare = 0.9f;
constexpr float kFieldOfViewRate = 0.05f;
constexpr float kOpenSideTurn = 3.1415f;
constexpr float kBlurOfKilled = 0.9f;
constexpr float kTurnStart = 0.5f;
constexpr float kTurnFall = 0.1f;
constexpr float kTurnLeast = 0.1f;
const Vector4 kUp{0.0f, 1.0f, 0.0f, 0.0f};



void PostPlayerDead()
{
    if (auto* events = GetService<EventDispatcher>(EService_EventDispatcher))
        events->Post("playerDead");
}
} // namespace

DeathCameraState& DeathCameraState::Get()
{
    static DeathCameraState s_state;
    return s_state;
}

void DeathCamera::Attach(CharacterInterface* character, float /*ignored*/, bool killed)
{
    m_killed = killed;
    m_character = character;
    // Without a character the last matrix and yaw are kept, and Update returns before using them.
    if (character != nullptr)
    {
        m_previous = CharacterEyeMatrix(*character);
        m_yaw = character->GetHeading();
    }
    m_current = m_previous;
    m_rig.Init(m_previous, kDistance);
    m_distance = kDistance;
    m_ratio = 1.0f;
    m_fieldOfViewScale = 1.0f;
    m_approach = 1.0f;
    m_firstUpdate = true;
    m_elapsed = 0.0f;
    DeathCameraState& state = DeathCameraState::Get();
    state.m_turnFactor = 1.0f;
    state.m_blur = 0.0f;
    if (auto* effects = GetService<CameraEffectManager>(EService_CameraEffectManager))
        (void)effects->AddEffect(DeathEffect(killed), false, ECameraEffectKind_RealTime);
    Update();
}

void DeathCamera::Update()
{
    // Calls from Attach or MainCamera return here unless they come from inside
    // DeathEffect::Update, so the circle follows the effect's steps.
    const DeathCameraState& state = DeathCameraState::Get();
    if (!state.m_effectRunning || m_character == nullptr)
        return;
    m_previous = m_current;
    // Closes 1% of the gap to 0.4 per update: 1 becomes 0.994, so the distance of 4 becomes 3.976.
    m_approach += (kApproachEnd - m_approach) * kApproachRate;

    const Vector4 offset = TurnAboutVertical(Vector4{0.0f, kDiagonal, -kDiagonal, 0.0f}.Scale3(kDistance * m_approach), m_yaw);
    Vector4 target;
    m_character->GetCentrePointSmoothed(target);
    target = Vector4{target.x, target.y + kTargetRise, target.z, 1.0f};
    Vector4 camera = target.Add3(offset);
    camera.w = 1.0f;
    m_current.MakeLookAt(camera, target, kUp);
    m_yaw -= state.m_turnFactor * kTurnRate;

    Vector4 centre;
    m_character->GetCentrePoint(centre);
    const float d = centre.Subtract(camera).Length4() * kProbeShortening;
    const void* const owner = CharacterCollisionOwner(*m_character);
    float r = 0.0f;
    const bool hit = m_rig.Update(m_current, d, owner, &r);
    const float x = r + kDistanceBias;
    // Eases 4% a step toward 1 while x is under 0.7 and toward 0 otherwise; the result lifts the
    // camera by up to 0.4.
    m_closeness += ((x < kClosenessThreshold ? 1.0f : 0.0f) - m_closeness) * kClosenessRate;

    const float reach = camera.Subtract(target).Length3();
    // A hit pulls the camera in at once, a free path lets it out slowly. With a reach of 4, a hit
    // at x = 2 gives ratio 0.5 and distance 1.8; a following update without a hit and with x = 4
    // gives ratio 0.515 and distance 2.06.
    if (hit)
    {
        if (x < kLeastDistance)
        {
            m_distance = kLeastDistance;
            m_ratio = kLeastDistance / reach;
        }
        else
        {
            m_ratio = x / reach;
            m_distance = kHitDistanceShare * x;
        }
    }
    else
    {
        m_ratio += (x / reach - m_ratio) * kEaseOut;
        m_distance = m_ratio * reach;
    }

    Vector4 raised = target;
    raised.y += m_closeness * kRaise;
    // The third row points from the target back to the camera, so scaling it by the distance
    // places the camera on the line of sight.
    Vector4 placed = raised.Add3(m_current.m_rows[2].Scale3(m_distance));
    placed.w = 1.0f;
    m_current.m_rows[3] = placed;
    m_fieldOfViewScale += (1.0f - m_fieldOfViewScale) * kFieldOfViewRate;

    if (m_firstUpdate)
    {
        // Start the circle on the open side: a level line ahead that meets a wall turns it round.
        Matrix44 level = Matrix44::Identity();
        level.MakeLookAt(placed, Vector4{raised.x, placed.y, raised.z, 1.0f}, kUp);
        CameraRig probe;
        probe.Init(level, d);
        if (probe.Update(level, d, nullptr))
            m_yaw += kOpenSideTurn;
        // m_current is already built, so a half turn added above shows from the next update on.
        m_firstUpdate = false;
    }
    m_elapsed += kStep;
}

void DeathCamera::ApplyToView(CameraViewParameters& view)
{
    view.m_fieldOfView = m_fieldOfViewScale * CameraViewParameters::kDefaultFieldOfView;
    // Blends the last two steps by the clock fraction, which is why Update keeps m_previous.
    view.m_viewMatrix = Matrix44::Blend(m_previous, m_current, CameraClockFraction(), 1, 2);
    view.m_effectAmount = DeathCameraState::Get().m_blur;
}

DeathEffect::DeathEffect(bool killed) : m_killed(killed)
{
    DeathCameraState& state = DeathCameraState::Get();
    ++state.m_liveRecords;
    state.m_slowMotion = true;
    state.m_playerDying = true;
}

DeathEffect::DeathEffect(const DeathEffect& other)
    : CameraEffect(other), m_t(other.m_t), m_fade(other.m_fade), m_darkness(other.m_darkness),
      m_posted(other.m_posted), m_killed(other.m_killed)
{
    // A copy counts as a live record too, and it carries m_posted so that it does not post a
    // second time.
    ++DeathCameraState::Get().m_liveRecords;
}

DeathEffect::~DeathEffect()
{
    DeathCameraState& state = DeathCameraState::Get();
    state.m_slowMotion = false;
    (void)GameSpeed::Get().SetTimeScale(GameSpeed::kNormal);
    // The count is read before it drops: a record posts here only if it is the last one and Update
    // has not posted yet.
    const bool last = state.m_liveRecords == 1;
    --state.m_liveRecords;
    if (last && !m_posted)
        PostPlayerDead();
}

bool DeathEffect::Update()
{
    // At 1.5 seconds the time scale is 0.5, the darkness 0.2475, the turn factor 0.35 and the blur
    // of a killed character 0.45.
    m_t += kStep;
    m_fade = std::clamp((kSeconds - m_t) / kSeconds, 0.0f, 1.0f);
    m_darkness = std::clamp(kDarkening * m_t, 0.0f, kDarkest);

    DeathCameraState& state = DeathCameraState::Get();
    state.m_effectRunning = true;
    if (Camera* camera = GetCurrentCamera())
        camera->Update();
    state.m_effectRunning = false;

    state.m_blur = m_killed ? kBlurOfKilled * m_fade : 0.0f;
    state.m_turnFactor = std::clamp(kTurnStart - kTurnFall * m_t, kTurnLeast, kTurnStart);
    // m_posted keeps later updates and the destructor from posting again.
    if (m_t >= kSeconds && !m_posted)
    {
        m_posted = true;
        state.m_slowMotion = false;
        PostPlayerDead();
    }
    if (m_t > kSeconds)
    {
        m_fade = 0.0f;
        state.m_slowMotion = false;
        (void)GameSpeed::Get().SetTimeScale(GameSpeed::kNormal);
    }
    else
    {
        state.m_slowMotion = true;
        (void)GameSpeed::Get().SetTimeScale(std::clamp(1.0f - m_t / kSeconds, 0.0f, 1.0f));
    }
    return true;
}

void DeathEffect::Draw(ScreenQuad& quad)
{
    const float colour[4] = {0.0f, 0.0f, 0.0f, m_darkness};
    quad.Draw(0.0f, 0.0f, 1.0f, 1.0f, colour, false);
}
