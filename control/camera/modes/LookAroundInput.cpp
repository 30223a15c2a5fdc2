/*
 * Turns stick or mouse input into a yaw and pitch for looking around. LookAroundInput::Update
 * reads a LookAroundEnvironment, adds up mouse motion while the button counts as held and asks
 * GetTarget for a yaw, then jumps or eases to it. With controls and a bound look-left action the
 * stick gives that yaw; without the binding the mouse does. The controls are not stored, so the
 * caller passes them to Start and to every Update.
 */
#include "control/camera/modes/LookAroundInput.h"

#include "control/input/InputActionDomain.h"
#include "control/input/InputActionMap.h"
#include "control/input/InputBindingTable.h"
#include "core/input/InputActions.h"
#include "core/input/InputContext.h"
#include "core/input/InputService.h"
#include "core/maths/MathsConstants.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceTable.h"

#include <algorithm>
#include <cmath>

bool LookAroundInput::s_turretMouse = false;

namespace
{
/// A click without movement: the button held for exactly this many updates, the mouse moved less
/// than this far.
constexpr int32_t kClickUpdates = 2;
constexpr float kClickMovement = 3.0f;
/// The mouse button that turns the view while held.
constexpr uint32_t kThirdMouseButton = 2;

const LookAroundEnvironment* s_environmentOverride = nullptr;
CameraLookControlsFactory s_controlsFactory = nullptr;

/// The camera-look axes of an input context the camera-look describer fills: look right minus
/// look left and look back minus look forward, from the Visuals domain's states.
class ContextLookControls final : public CameraLookControls
{
public:
    ContextLookControls(int32_t controller) : m_context(CreateObjectOfType<InputContext>(EObjectType_InputContext))
    {
        if (m_context != nullptr)
            m_context->Init(controller, EObjectType_CameraLookInputDescriber);
    }
    ~ContextLookControls() override
    {
        if (m_context != nullptr)
            DeleteObject(m_context);
    }
    // The destructor deletes the context, so a copy would delete it twice.
    ContextLookControls(const ContextLookControls&) = delete;
    ContextLookControls& operator=(const ContextLookControls&) = delete;

    void Poll() override
    {
        if (m_context != nullptr)
            m_context->Update();
    }
    float GetLookLeftRight() const override { return Value(EInputAction_Camera_LookLeftRight); }
    float GetLookForwardBack() const override { return Value(EInputAction_Camera_LookForwardBack); }

private:
    float Value(int action) const { return m_context != nullptr ? m_context->GetActionValue(action) : 0.0f; }

    InputContext* m_context;
};

bool HasBindingText(int domain, const char* name)
{
    return GetGlobalActionMap().GetBindingText(domain, name, 1).m_found;
}
} // namespace

CameraLookControls* CreateCameraLookControls(int32_t controller)
{
    if (controller == -1)
        return nullptr;
    if (s_controlsFactory != nullptr)
        return s_controlsFactory(controller);
    return new ContextLookControls(controller);
}

void SetCameraLookControlsFactory(CameraLookControlsFactory factory)
{
    s_controlsFactory = factory;
}

LookAroundEnvironment LookAroundEnvironment::Read()
{
    if (s_environmentOverride != nullptr)
        return *s_environmentOverride;
    LookAroundEnvironment environment;
    environment.m_lookLeftBound = HasBindingText(EInputDomain_Visuals, "Camera_LookLeft");
    environment.m_turretRotateBound = HasBindingText(EInputDomain_Simulation, "Vehicle_Tank_RotateTurret");
    if (const InputService* input = GetService<InputService>(EService_InputService))
    {
        environment.m_mouseX = input->MouseMotionX();
        environment.m_mouseY = input->MouseMotionY();
        environment.m_thirdButtonHeld = input->IsMouseButtonHeld(kThirdMouseButton);
    }
    return environment;
}

void LookAroundEnvironment::SetOverride(const LookAroundEnvironment* environment)
{
    // Only the pointer is kept, so the environment must outlive its use; null brings back the real
    // readings.
    s_environmentOverride = environment;
}

float LookAroundInput::Wrap(float angle)
{
    // Takes off one full turn per pass, so 4.0 becomes about -2.283. The angle is expected to be
    // finite.
    while (angle > kPi)
        angle -= kTwoPi;
    while (angle < -kPi)
        angle += kTwoPi;
    return angle;
}

void LookAroundInput::Start(CameraLookControls* controls)
{
    *this = LookAroundInput{};
    if (controls != nullptr)
        controls->Poll();
}

void LookAroundInput::Update(CameraLookControls* controls, bool turretMode)
{
    const LookAroundEnvironment environment = LookAroundEnvironment::Read();
    m_forcedHeld = false;
    if (turretMode)
    {
        // Shared by all instances, so the one updated last decides.
        s_turretMouse = !environment.m_turretRotateBound;
        if (s_turretMouse)
        {
            m_button = true;
            m_forcedHeld = true;
            // Starts at the click limit: with no sideways motion the test 3 < 3 fails, so a still
            // mouse does not turn the view back.
            m_accumulatedX = kClickMovement;
        }
    }
    else
    {
        s_turretMouse = false;
    }

    m_accumulatedX += environment.m_mouseX;
    m_accumulatedY += environment.m_mouseY;
    const bool held = environment.m_thirdButtonHeld || m_forcedHeld;
    if (held)
    {
        ++m_updateCount;
        // At sensitivity 1, a motion of 100 turns the view by 0.5 radians. Pitch is held between
        // about -20 and 70 degrees.
        const float scale = environment.m_mouseSensitivity * kMouseScale;
        m_turretYaw -= environment.m_mouseX * scale;
        m_pitch = std::clamp(m_pitch + environment.m_mouseY * scale, kLeastPitch, kGreatestPitch);
    }
    else
    {
        m_updateCount = 0;
        m_accumulatedX = 0.0f;
        m_accumulatedY = 0.0f;
        m_pitch = 0.0f;
    }

    m_previousYaw = m_yaw;
    const float target = GetTarget(controls, environment, held);
    // GetTarget has just refreshed m_noBinding, so this has to follow it. Mouse look jumps every
    // time, the stick only past 135 degrees.
    m_snap = std::fabs(Wrap(m_previousYaw - target)) > kSnapAngle || m_noBinding;
    // The stick gives no pitch, so only mouse look keeps it.
    if (!m_noBinding)
        m_pitch = 0.0f;
    if (m_snap)
    {
        m_yaw = target;
        m_previousYaw = target;
        m_targetYaw = target;
        m_rate = kEasingRate;
    }
    else
    {
        m_targetYaw = target;
        // Covers 5.2% of the shorter way round: from 3.0 to a target of -3.0 the difference 6.0
        // wraps to about -0.283, and the yaw grows to about 3.015.
        m_yaw -= Wrap(Wrap(m_yaw - target) * m_rate);
    }
    // Set last, because GetTarget compares the old value with the new state to notice a release.
    // Leaving turret mode can count as one too.
    m_button = held;
}

float LookAroundInput::GetTarget(CameraLookControls* controls, const LookAroundEnvironment& environment, bool held)
{
    if (controls != nullptr)
    {
        controls->Poll();
        m_noBinding = !environment.m_lookLeftBound;
        if (!m_noBinding)
        {
            const float leftRight = controls->GetLookLeftRight();
            const float forwardBack = controls->GetLookForwardBack();
            // A centred stick is caught here because atan2(0, -0) is pi, which would turn the view
            // back.
            if (leftRight == 0.0f && forwardBack == 0.0f)
                return 0.0f;
            // The forward-back value grows toward the back: looking back alone turns the view
            // half round, looking forward alone keeps it ahead.
            return -std::atan2(leftRight, -forwardBack);
        }
    }
    else if (!m_noBinding)
    {
        // The last poll found a binding but the controls are gone now, so the view looks ahead.
        return 0.0f;
    }
    // Mouse look.
    if (held)
    {
        // This is met on the second held update, not at the release, so the view swings back while
        // the button is still down.
        if (m_updateCount == kClickUpdates && std::fabs(m_accumulatedX) < kClickMovement &&
            std::fabs(m_accumulatedY) < kClickMovement)
            m_turretYaw = kPi;
    }
    else if (m_button)
    {
        m_turretYaw = 0.0f;
    }
    return m_turretYaw;
}
