// The game run on the demo tree with keys held on the headless keyboard: the keyboard binding
// files the builder writes are loaded when the profile sets its defaults, and the three action
// domains of the running game (the front end's, play's and the camera's) read them, so a held key
// reads active on the actions it is bound to; the bindings' display texts come from the controls
// table the start-up load opens in text slot 3.
#include "control/camera/modes/CameraProfile.h"
#include "control/camera/modes/MainCamera.h"
#include "control/input/InputActionDomain.h"
#include "control/input/InputActionMap.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/input/InputActions.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr double kBindingsRunSecondsPerFrame = 1.0 / 60.0;
constexpr uint8_t kBindingsRunUpKey = 200;
constexpr uint8_t kBindingsRunCameraKey = 46; // C
/// Ticks in play before the keys go down, and while they are held before the states are read.
constexpr int kBindingsRunTicksBeforeKeys = 5;
constexpr int kBindingsRunTicksHeld = 5;

/// What the domains answered in play: before the keys went down and while they were held.
struct BindingsRunSeen
{
    int m_ticksInPlay = 0;
    bool m_domainsMade = false;
    bool m_activeBeforeKeys = false;
    bool m_menuUpHeld = false;
    bool m_accelerateHeld = false;
    bool m_cameraChangeHeld = false;
    bool m_reverseHeld = true;
    int32_t m_cameraBeforeKeys = -1;
    int32_t m_cameraWithCHeld = -1;
    std::u16string m_mouseText;
    bool m_mouseTextFound = false;
    std::u16string m_unboundText;
    bool m_unboundTextFound = true;
};

BindingsRunSeen s_bindingsRun;

bool IsActionActive(int service, int action)
{
    InputActionSource* const domain = GetServiceInSlot<InputActionSource>(service);
    const InputActionState* const state = domain != nullptr ? domain->GetActionState(action) : nullptr;
    return state != nullptr && state->IsActive();
}

/// The game camera's mode type, or −1 without a camera.
int32_t BindingsRunCameraMode()
{
    const MainCamera* const camera = GetMainCamera();
    return camera != nullptr ? camera->GetModeType() : -1;
}

/// Holds Up and C once play has run a few ticks, and notes the domains' states.
class BindingsRunCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        const CompositeGameState* const root = GetCompositeState(EService_InGameRootState);
        if (root == nullptr || root->GetCurrentStateId() != EService_PlayState)
            return;
        // Keys go down once the player sits in the car and play steps the world (the mission places
        // the player while the level still loads): taking the wheel blocks the keys held then.
        GameWorld* const world = GameWorld::Get();
        if (world == nullptr || world->GetPlayer(0) == nullptr || PlaySession() == nullptr)
            return;
        const int tick = ++s_bindingsRun.m_ticksInPlay;
        s_bindingsRun.m_domainsMade = GetService<FrontendActionFlags>(EService_FrontendActionFlags) != nullptr &&
                                      GetService<SimulationActionFlags>(EService_SimulationActionFlags) != nullptr &&
                                      GetService<VisualsActionFlags>(EService_VisualsActionFlags) != nullptr;
        auto& keys = static_cast<ScriptedKeyboardMouseDevice&>(GetPlatform()->GetKeyboardMouse());
        if (tick == kBindingsRunTicksBeforeKeys)
        {
            s_bindingsRun.m_activeBeforeKeys =
                IsActionActive(EService_FrontendActionFlags, EInputAction_Menu_Up) ||
                IsActionActive(EService_SimulationActionFlags, EInputAction_Vehicle_Accelerate) ||
                IsActionActive(EService_VisualsActionFlags, EInputAction_Camera_Change);
            s_bindingsRun.m_cameraBeforeKeys = BindingsRunCameraMode();
            keys.QueueKey(kBindingsRunUpKey, true);
            keys.QueueKey(kBindingsRunCameraKey, true);
        }
        else if (tick == kBindingsRunTicksBeforeKeys + kBindingsRunTicksHeld)
        {
            s_bindingsRun.m_menuUpHeld = IsActionActive(EService_FrontendActionFlags, EInputAction_Menu_Up);
            s_bindingsRun.m_accelerateHeld =
                IsActionActive(EService_SimulationActionFlags, EInputAction_Vehicle_Accelerate);
            s_bindingsRun.m_cameraChangeHeld = IsActionActive(EService_VisualsActionFlags, EInputAction_Camera_Change);
            s_bindingsRun.m_reverseHeld = IsActionActive(EService_SimulationActionFlags, EInputAction_Vehicle_Reverse);
            s_bindingsRun.m_cameraWithCHeld = BindingsRunCameraMode();
            // The display texts of the bindings come from the controls table in text slot 3.
            InputActionMap& map = GetGlobalActionMap();
            const InputBindingText mouse = map.GetBindingText(EInputDomain_Simulation, "Character_Shoot", 1);
            s_bindingsRun.m_mouseText = mouse.m_text != nullptr ? mouse.m_text : u"";
            s_bindingsRun.m_mouseTextFound = mouse.m_found;
            const InputBindingText unbound = map.GetBindingText(EInputDomain_Visuals, "Camera_LookForward", 1);
            s_bindingsRun.m_unboundText = unbound.m_text != nullptr ? unbound.m_text : u"";
            s_bindingsRun.m_unboundTextFound = unbound.m_found;
        }
    }
};
} // namespace

TEST(InputBindingsRun, KeysHeldInPlayReadActiveOnTheActionsTheDemoFilesBindThemTo)
{
    s_bindingsRun = BindingsRunSeen{};
    const int32_t storedCamera = CameraProfile::Get().GetDefaultCamera();
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kBindingsRunSecondsPerFrame), "120", [] {
        RegisterService(&CreateOnHeap<BindingsRunCountdown, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();
    CameraProfile::Get().SetDefaultCamera(storedCamera); // the change is stored; later runs start as before

    ASSERT_GE(s_bindingsRun.m_ticksInPlay, kBindingsRunTicksBeforeKeys + kBindingsRunTicksHeld);
    EXPECT_TRUE(s_bindingsRun.m_domainsMade) << "services 119, 117 and 118 in play";
    EXPECT_FALSE(s_bindingsRun.m_activeBeforeKeys);
    EXPECT_TRUE(s_bindingsRun.m_menuUpHeld) << "Up on Menu_Up (front end)";
    EXPECT_TRUE(s_bindingsRun.m_accelerateHeld) << "Up on Vehicle_Accelerate (play)";
    EXPECT_TRUE(s_bindingsRun.m_cameraChangeHeld) << "C on Camera_Change (camera)";
    EXPECT_FALSE(s_bindingsRun.m_reverseHeld) << "Down is not held";
    EXPECT_EQ(s_bindingsRun.m_cameraBeforeKeys, 74) << "the chase camera follows the car";
    EXPECT_EQ(s_bindingsRun.m_cameraWithCHeld, 77) << "C changes to the bonnet camera";
    EXPECT_TRUE(s_bindingsRun.m_mouseTextFound);
    EXPECT_TRUE(s_bindingsRun.m_mouseText == u"Mouse 1") << "the mouse button's name from the controls table";
    EXPECT_FALSE(s_bindingsRun.m_unboundTextFound);
    EXPECT_TRUE(s_bindingsRun.m_unboundText == u"Not bound") << "entry 0 of the controls table";
}
