/*
 * Drives the game camera step by step with a fake player, car and world, and checks which mode it
 * picks, how it passes from one to the next and what it sends on. Update is the world step: it
 * chooses the mode, moves the blend and sends the renderer parameters; ComputeView then gives the
 * frame's matrix. Small test modes installed as overrides stand in for the player's own view.
 * Player source, parameter sink, bindings, stored camera and services are global, so the fixture
 * or the test puts them back.
 */
#include "control/camera/modes/CameraProfile.h"
#include "control/camera/modes/CameraViewParameters.h"
#include "control/camera/modes/MainCamera.h"
#include "control/input/InputActionDomain.h"
#include "control/input/InputActionMap.h"
#include "core/app/timing/GameSpeed.h"
#include "core/input/InputActions.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "world/levels/LevelServiceSeams.h"
#include "tests/core/input/InputServiceFixture.h"
#include "tests/control/camera/CameraModeFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace
{
/// Records the renderer parameters the camera sends.
class MainCameraParameterRecorder final : public CameraRenderParameterSink
{
public:
    // A float is stored as the x of a vector, so one list keeps the order across both kinds of
    // call.
    void SetFloat(int32_t id, float value) override { m_sent.emplace_back(id, Vector4{value, 0.0f, 0.0f, 0.0f}); }
    void SetVector(int32_t id, const Vector4& value) override { m_sent.emplace_back(id, value); }

    std::vector<int32_t> Ids() const
    {
        std::vector<int32_t> ids;
        for (const auto& entry : m_sent)
            ids.push_back(entry.first);
        return ids;
    }
    std::vector<std::pair<int32_t, Vector4>> m_sent;
};

/// A mode whose matrix has a value that is not a number.
class MainCameraNanMode final : public CameraMode
{
public:
    void GetMatrix(Matrix44& out) const override
    {
        out = Matrix44::Identity();
        // One bad value in an otherwise valid matrix is enough; the camera must refuse the whole
        // of it.
        out.m_rows[3].x = std::numeric_limits<float>::quiet_NaN();
    }
    void Update() override {}
    void ApplyToView(CameraViewParameters& view) override { GetMatrix(view.m_viewMatrix); }
};

/// The sky's side of the camera: the matrices it is handed.
class MainCameraSkyRecorder final : public SkyRenderer
{
public:
    void SetCameraMatrix(const Matrix44& matrix) override { m_matrices.push_back(matrix); }
    std::vector<Matrix44> m_matrices;
};

/// A mode that stands still at a place of its own.
class MainCameraPlacedMode final : public CameraMode
{
public:
    void GetMatrix(Matrix44& out) const override
    {
        out = Matrix44::Identity();
        // Far from the car at the origin, so a match with this place cannot come from the player's
        // own camera.
        out.m_rows[3] = Vector4{300.0f, 40.0f, -200.0f, 1.0f};
    }
    void Update() override {}
    void ApplyToView(CameraViewParameters& view) override { GetMatrix(view.m_viewMatrix); }
};

// Reached by the player source below, a function pointer that can hold no state of its own.
CameraFakePlayer* s_mainCameraPlayer = nullptr;

/// A camera following a seated player in a car at the origin heading along +z, on the headless
/// input service (so a test can bind and press the camera's keys).
class MainCameraTest : public InputServiceFixture
{
protected:
    MainCameraTest()
    {
        m_vehicle.Place(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
        m_character.m_vehicle = &m_vehicle;
        m_player.m_character = &m_character;
        s_mainCameraPlayer = &m_player;
        MainCamera::SetPlayerSource(+[]() -> PlayerObject* { return s_mainCameraPlayer; });
        MainCamera::SetRenderParameterSink(&m_parameters);
        // The binding table is global and a test rebinds a key in it, so its bytes are copied here
        // and written back on teardown.
        std::memcpy(&m_savedBindings, &GetGlobalBindingTable(), sizeof m_savedBindings);
        // Built last, once the player, the sink and the saved bindings are in place.
        m_camera = std::make_unique<MainCamera>();
    }
    ~MainCameraTest() override
    {
        // The camera goes first, while its player source and parameter sink are still set.
        m_camera.reset();
        std::memcpy(&GetGlobalBindingTable(), &m_savedBindings, sizeof m_savedBindings);
        MainCamera::SetRenderParameterSink(nullptr);
        MainCamera::SetPlayerSource(nullptr);
        s_mainCameraPlayer = nullptr;
        // The stored choice outlives the camera and a test changes it; left at 77 it would start
        // the next test in another mode.
        CameraProfile::Get().SetDefaultCamera(74);
        GameSpeed::Get().Reset();
    }

    /// Runs n world steps, drawing a frame after each.
    void Run(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            m_camera->Update();
            m_camera->ComputeView();
        }
    }

    CameraFakeWorldScope m_scope;
    CameraFakeVehicle m_vehicle;
    CameraFakeCharacter m_character;
    CameraFakePlayer m_player;
    MainCameraParameterRecorder m_parameters;
    InputBindingTable m_savedBindings{};
    std::unique_ptr<MainCamera> m_camera;
};

constexpr uint8_t kMainCameraChangeKey = 46;   // C
} // namespace

TEST_F(MainCameraTest, AModeAnsweringANanMatrixLeavesTheWorldMatrixUnchanged)
{
    Run(3);
    const Matrix44 before = m_camera->GetMatrix();
    ASSERT_TRUE(CameraMatrixIsFinite(before));
    MainCameraNanMode nan;
    m_camera->SetOverrideMode(&nan, 0);
    // The frame's view and the refresh are two separate ways to take up the mode's matrix, and
    // both must reject it.
    const CameraViewResult view = m_camera->ComputeView();
    m_camera->RefreshMatrix();
    const Matrix44 after = m_camera->GetMatrix();
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(after.m_rows[row].NearlyEqual(before.m_rows[row])) << "row " << row;
    EXPECT_TRUE(CameraMatrixIsFinite(view.m_matrix));
    // The camera holds a bare pointer to the mode, which is local to this test, so it is handed
    // back before the mode goes.
    m_camera->SetOverrideMode(nullptr, 0);
}

TEST_F(MainCameraTest, AnOverrideOrARefreshPlacesTheSkyAtOnceAndACameraLostInNansLeavesItWhereItWas)
{
    MainCameraSkyRecorder sky;
    void* const previous = ServiceTable[EService_SkyRenderer];
    ServiceTable[EService_SkyRenderer] = &sky;
    Run(3);
    ASSERT_TRUE(sky.m_matrices.empty()) << "the player's own camera leaves the sky to follow it";

    MainCameraPlacedMode placed;
    m_camera->SetOverrideMode(&placed, 0);
    // No step has run since the override was set: the call itself places the sky.
    ASSERT_EQ(sky.m_matrices.size(), 1u);
    EXPECT_TRUE(sky.m_matrices[0].m_rows[3].NearlyEqual(Vector4{300.0f, 40.0f, -200.0f, 1.0f}));
    m_camera->RefreshMatrix();
    ASSERT_EQ(sky.m_matrices.size(), 2u);
    EXPECT_TRUE(sky.m_matrices[1].m_rows[3].NearlyEqual(m_camera->GetMatrix().m_rows[3]));

    MainCameraNanMode nan;
    m_camera->SetOverrideMode(&nan, 0);
    m_camera->RefreshMatrix();
    // Setting the override and refreshing would each have added a matrix; with a NaN in it neither
    // does.
    EXPECT_EQ(sky.m_matrices.size(), 2u);
    m_camera->SetOverrideMode(nullptr, 0);
    ServiceTable[EService_SkyRenderer] = previous;
}

TEST_F(MainCameraTest, LeavingTheCarBlendsToTheNewModeOverSixtySteps)
{
    Run(5);
    EXPECT_EQ(m_camera->GetModeType(), 74);
    const Matrix44 from = m_camera->GetMatrix();
    m_character.m_state = ECharacterState_OnFoot;
    m_character.m_vehicle = nullptr;
    // The step that notices the change just sets the blend up, with length 60 and counter 0. The
    // counter moves from the next step on, so 20 more updates give 20.
    m_camera->Update();
    EXPECT_EQ(m_camera->GetModeType(), 79);
    EXPECT_EQ(m_camera->GetBlendLength(), 60u);
    EXPECT_EQ(m_camera->GetBlendCounter(), 0u);
    EXPECT_TRUE(m_camera->GetBlendFromMatrix().m_rows[3].NearlyEqual(from.m_rows[3]));
    for (int step = 1; step <= 20; ++step)
        m_camera->Update();
    EXPECT_EQ(m_camera->GetBlendCounter(), 20u);
    Matrix44 target;
    m_camera->GetActiveMode()->GetMatrix(target);
    // At 20 of 60 steps the view is a third of the way in the blend's terms, from the matrix kept
    // at the switch to the new mode's present one.
    const Matrix44 expected = Matrix44::Blend(from, target, 20.0f / 60.0f, 1, 2);
    const CameraViewResult view = m_camera->ComputeView();
    EXPECT_TRUE(view.m_matrix.m_rows[3].NearlyEqual(expected.m_rows[3]));
    for (int step = 21; step <= 60; ++step)
        m_camera->Update();
    // A length of zero means that no blend is running.
    EXPECT_EQ(m_camera->GetBlendLength(), 0u) << "the blend ends after 60 steps";
}

TEST_F(MainCameraTest, DeathCutsToTheDeathCameraWithoutABlend)
{
    Run(5);
    m_character.m_dead = true;
    m_camera->Update();
    EXPECT_EQ(m_camera->GetModeType(), 80);
    EXPECT_EQ(m_camera->GetBlendLength(), 0u);
    EXPECT_FLOAT_EQ(m_camera->GetSpeedEffectAmount(), 0.0f);
}

TEST_F(MainCameraTest, TheChangeControlCutsBetweenTheChaseAndBonnetCamerasAndStoresTheChoice)
{
    GetGlobalActionMap().ResetDomain(EInputDomain_Visuals);
    GetGlobalActionMap().SetButtonBinding(EInputDomain_Visuals, "Camera_Change", kMainCameraChangeKey, 0x8001);
    Start();
    // Assigning the new camera straight over the old one would build it first and then destroy the
    // old, which would take away the domain the new one had just come to use.
    m_camera.reset();   // the camera takes its action domain with it
    m_camera = std::make_unique<MainCamera>();   // its actions read the binding made above
    Run(5);
    ASSERT_EQ(m_camera->GetModeType(), 74);

    // The first press goes from 74 to 77 and the second back to 74.
    for (const int32_t expected : {77, 74})
    {
        Press(kMainCameraChangeKey);
        m_camera->Update();
        EXPECT_EQ(m_camera->GetModeType(), expected);
        EXPECT_EQ(m_camera->GetBlendLength(), 0u) << "a change cuts, it does not blend";
        EXPECT_EQ(CameraProfile::Get().GetDefaultCamera(), expected);
        Run(3);   // held: a press counts once per holding
        EXPECT_EQ(m_camera->GetModeType(), expected);
        Release(kMainCameraChangeKey);
        // One step with the key up, so that the next press counts as a new one.
        Run(1);
    }
}

TEST_F(MainCameraTest, CouplingOrDroppingATrailerRebuildsTheChaseCamera)
{
    // A rebuilt vehicle mode starts a switch: a 60-step blend from where the camera stood.
    CameraFakeVehicle trailer;
    // 70 steps outlast a blend of 60, so a length of 60 further down can come only from a new
    // switch.
    Run(70);
    ASSERT_EQ(m_camera->GetModeType(), 74);
    ASSERT_EQ(m_camera->GetBlendLength(), 0u) << "settled, nothing changed";

    m_vehicle.m_trailer = &trailer;
    m_camera->Update();
    // The mode number stays 74 through the rebuild, so the new blend is the sign that it happened.
    EXPECT_EQ(m_camera->GetBlendLength(), 60u) << "a trailer coupled: the mode is made again";
    EXPECT_EQ(m_camera->GetModeType(), 74);
    Run(70);
    EXPECT_EQ(m_camera->GetBlendLength(), 0u) << "still coupled: nothing more";

    m_vehicle.m_trailer = nullptr;
    m_camera->Update();
    EXPECT_EQ(m_camera->GetBlendLength(), 60u) << "the trailer dropped: made again";
}

TEST_F(MainCameraTest, WithAnOverrideSwitchesAreImmediateAndTheSpeedColourIsSentAsZero)
{
    Run(2);
    class StillMode final : public CameraMode
    {
    public:
        void GetMatrix(Matrix44& out) const override { out = Matrix44::Identity(); }
        void Update() override {}
        void ApplyToView(CameraViewParameters&) override {}
    } still;
    m_camera->SetOverrideMode(&still, 0);
    // The same change gives a 60-step blend without an override; under one there is no view to
    // blend, so the length stays 0.
    m_character.m_state = ECharacterState_OnFoot;
    m_character.m_vehicle = nullptr;
    m_parameters.m_sent.clear();
    m_camera->Update();
    EXPECT_EQ(m_camera->GetBlendLength(), 0u);
    // A plain step sends 26 once. Here a second 26 follows and must be zero, so the speed colour
    // ends the step at zero; the last entry, 25, is the amount.
    EXPECT_EQ(m_parameters.Ids(), (std::vector<int32_t>{23, 24, 26, 26, 20, 25}));
    EXPECT_TRUE(m_parameters.m_sent[3].second.IsZero());
    EXPECT_FLOAT_EQ(m_parameters.m_sent[5].second.x, 0.0f);
    m_camera->SetOverrideMode(nullptr, 0);
}

TEST_F(MainCameraTest, AnOverrideThatLostItsObjectHandsTheViewBackBeforeItsStep)
{
    Run(2);
    class LosingMode final : public CameraMode
    {
    public:
        void GetMatrix(Matrix44& out) const override { out = Matrix44::Identity(); }
        void Update() override { ++m_updates; }
        void ApplyToView(CameraViewParameters&) override {}
        bool HasLostItsObject() const override { return m_lost; }
        bool m_lost = false;
        int m_updates = 0;
    } mode;
    m_camera->SetOverrideMode(&mode, 0);
    m_camera->Update();
    EXPECT_EQ(m_camera->GetOverride(), &mode);
    EXPECT_EQ(mode.m_updates, 1);
    // The loss is checked before the mode is stepped, so the update count stays at 1 while the
    // override is dropped.
    mode.m_lost = true;
    m_camera->Update();
    EXPECT_EQ(m_camera->GetOverride(), nullptr);
    EXPECT_EQ(mode.m_updates, 1) << "a mode that lost its object is not stepped";
}

TEST_F(MainCameraTest, OneStepSendsThresholdScaleColourSizeAndAmountInThatOrder)
{
    // Drops whatever was sent before, so the list holds exactly one step.
    m_parameters.m_sent.clear();
    m_camera->Update();
    EXPECT_EQ(m_parameters.Ids(), (std::vector<int32_t>{23, 24, 26, 20, 25}));
    EXPECT_FLOAT_EQ(m_parameters.m_sent[0].second.x, 0.000001f);
    EXPECT_FLOAT_EQ(m_parameters.m_sent[1].second.x, 1.0f);
}

TEST_F(MainCameraTest, TheSpeedEffectRisesByHalfAStepAndFallsByFiveThousandthsAStep)
{
    // At 55 the target is (55 − 6) / 49 = 1. The amount follows the target of the step before, so
    // the three updates give 0, 0.5 and 1.
    m_vehicle.m_velocity = Vector4{0.0f, 0.0f, 55.0f, 0.0f};
    m_camera->Update();
    EXPECT_FLOAT_EQ(m_camera->GetSpeedEffectAmount(), 0.0f);
    m_camera->Update();
    EXPECT_FLOAT_EQ(m_camera->GetSpeedEffectAmount(), 0.5f);
    m_camera->Update();
    EXPECT_FLOAT_EQ(m_camera->GetSpeedEffectAmount(), 1.0f);
    // Slower, still along the view: the target drops to (30 - 6) / 49 and the amount follows slowly.
    m_vehicle.m_velocity = Vector4{0.0f, 0.0f, 30.0f, 0.0f};
    m_camera->Update();
    EXPECT_NEAR(m_camera->GetSpeedEffectTarget(), 24.0f / 49.0f, 1e-6f);
    m_camera->Update();
    // The step that lowered the target left the amount at 1; from here it loses 0.005 a step
    // toward 0.49.
    EXPECT_NEAR(m_camera->GetSpeedEffectAmount(), 0.995f, 1e-6f);
    m_camera->Update();
    EXPECT_NEAR(m_camera->GetSpeedEffectAmount(), 0.990f, 1e-6f);
    // A reference into the recorder's list, good until the next Update appends to it.
    const auto& last = m_parameters.m_sent.back();
    EXPECT_EQ(last.first, 25);
    EXPECT_NEAR(last.second.x, 0.990f, 1e-6f);

    // Moving across the view, the effect is cut to the share along it at once.
    m_vehicle.m_velocity = Vector4{30.0f, 0.0f, 0.0f, 0.0f};
    m_camera->Update();
    // The car moves along x while the view is along z, so the share is zero. Falling at the usual
    // rate would have left 0.985.
    EXPECT_FLOAT_EQ(m_camera->GetSpeedEffectAmount(), 0.0f);
}

TEST(MainCameraPreferenceTest, AStoredPreferenceOf81GivesTheChaseCameraAtTheNextCreation)
{
    CameraFakeWorldScope scope;
    // The preference is read when a camera is built, so each case stores its value and makes a new
    // one. 77 and 74 are kept; 81 and 5 both fall back to 74.
    for (const auto& [stored, expected] : {std::pair{81, 74}, std::pair{77, 77}, std::pair{74, 74}, std::pair{5, 74}})
    {
        CameraProfile::Get().SetDefaultCamera(stored);
        MainCamera camera;
        EXPECT_EQ(camera.GetVehicleCameraPreference(), expected) << stored;
    }
    CameraProfile::Get().SetDefaultCamera(74);
}
