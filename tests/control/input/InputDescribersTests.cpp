/*
 * Drives the pooled input contexts and their describers with scripted key presses and checks which
 * actions they report. A key goes from the device poll into the action flags of a domain, from
 * there into the context when it updates, and then out through IsActionActive and GetActionValue,
 * so the updates must run in that order. The fixture puts the play and camera domains in global
 * service slots and binds its keys in the global table, then undoes both when it is destroyed. The
 * menu tests add a front-end domain of their own, and one test checks the difference input without
 * a context.
 */
#include "control/camera/modes/LookAroundInput.h"
#include "control/input/InputActionDomain.h"
#include "control/input/InputActionMap.h"
#include "control/input/InputDescribers.h"
#include "core/input/InputActions.h"
#include "core/input/InputContext.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/SmallBlockAllocator.h"
#include "tests/core/input/InputServiceFixture.h"
#include "ui/MenuInputs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr uint8_t kDescriberShootKey = 29; // left control
constexpr uint8_t kDescriberHornKey = 35;  // H
constexpr uint8_t kDescriberLeftKey = 44;  // Z
constexpr uint8_t kDescriberRightKey = 45; // X
constexpr uint8_t kDescriberBackKey = 16;  // Q

/// The play and camera domains in their service slots over the global table with a few keys bound,
/// and the context and describer pools reserved.
class DescriberFixture : public InputServiceFixture
{
protected:
    DescriberFixture()
    {
        // The bindings are global and outlive the test, so the whole table is copied as raw bytes
        // before a domain is reset. The destructor copies it back, which also undoes what single
        // tests bind later, including in the front-end domain.
        std::memcpy(&m_savedTable, &GetGlobalBindingTable(), sizeof m_savedTable);
        InputActionMap& map = GetGlobalActionMap();
        map.ResetDomain(EInputDomain_Simulation);
        map.ResetDomain(EInputDomain_Visuals);
        // The on-foot and the vehicle shoot actions share one key on purpose: pressing it makes
        // both active in the domain, so a describer that reports one of them must have chosen it
        // by its own list.
        map.SetButtonBinding(EInputDomain_Simulation, "Character_Shoot", kDescriberShootKey, 0x8001);
        map.SetButtonBinding(EInputDomain_Simulation, "Vehicle_Shoot", kDescriberShootKey, 0x8001);
        map.SetButtonBinding(EInputDomain_Simulation, "Vehicle_Horn", kDescriberHornKey, 0x8001);
        map.SetButtonBinding(EInputDomain_Visuals, "Camera_LookLeft", kDescriberLeftKey, 0x8001);
        map.SetButtonBinding(EInputDomain_Visuals, "Camera_LookRight", kDescriberRightKey, 0x8001);
        map.SetButtonBinding(EInputDomain_Visuals, "Camera_LookBack", kDescriberBackKey, 0x8001);
        // A pool that already has a capacity is used as it is. The pools reserved here are
        // remembered, so that the destructor releases those and leaves the others alone.
        for (int pool : {int(EObjectPool_InputContexts), int(EObjectPool_InputDescribers)})
            if (ObjectPool::Table().Descriptor(pool).m_capacity == 0 && ObjectPool::Reserve(pool, 4) != nullptr)
                m_reserved.push_back(pool);
        SetService<SimulationActionFlags>(EService_SimulationActionFlags, &m_simulation);
        SetService<VisualsActionFlags>(EService_VisualsActionFlags, &m_visuals);
        // The domains are reset after the bindings are in the table and the input service has
        // started, so a test begins with no action held.
        Start();
        m_simulation.Reset();
        m_visuals.Reset();
    }
    ~DescriberFixture() override
    {
        // The context goes back to its pool before that pool is released below, and while the
        // domains it was made over still stand in their slots. A null pointer means the test made
        // no context or deleted it itself.
        if (m_context != nullptr)
            DeleteObject(m_context);
        SetService<SimulationActionFlags>(EService_SimulationActionFlags, nullptr);
        SetService<VisualsActionFlags>(EService_VisualsActionFlags, nullptr);
        for (int pool : m_reserved)
            ObjectPool::Release(pool);
        std::memcpy(&GetGlobalBindingTable(), &m_savedTable, sizeof m_savedTable);
    }

    // Takes a context from its pool and initialises it with a describer of the given object type.
    // The assertion leaves this helper alone, not the calling test, so after a failure the test
    // goes on with a null m_context.
    void Make(int describerType)
    {
        m_context = CreateObjectOfType<InputContext>(EObjectType_InputContext);
        ASSERT_NE(m_context, nullptr);
        m_context->Init(0, describerType);
    }
    // Carries queued key events all the way into the context: the poll reads the devices, the
    // domains take their actions from that poll, and the context reads the domains last. In
    // another order the context would show the state of an earlier step. It needs a context from
    // Make, and it does not update a front-end domain.
    void Step()
    {
        Poll();
        m_simulation.Update();
        m_visuals.Update();
        m_context->Update();
    }

    InputBindingTable m_savedTable{};
    SimulationActionFlags m_simulation;
    VisualsActionFlags m_visuals;
    InputContext* m_context = nullptr;
    std::vector<int> m_reserved;
};

// One weapon describer with an action it should report and one it should leave out. Both actions
// are bound to the same key, so the second is held in the domain while the test expects it to be
// inactive in the context.
struct DescriberActionsCase
{
    const char* m_name;
    int m_type;
    int m_boundAction;  ///< bound to the shoot key
    int m_absentAction; ///< an action of the domain the describer does not add
};

class DescriberActionsTest : public DescriberFixture, public testing::WithParamInterface<DescriberActionsCase>
{
};

// The two rows mirror each other: what one describer reports is what the other must leave out.
const DescriberActionsCase kDescriberActionsCases[] = {
    {"OnFootWeapon", EObjectType_WeaponInputDescriberA, EInputAction_Character_Shoot, EInputAction_Vehicle_Shoot},
    {"VehicleWeapon", EObjectType_WeaponInputDescriberB, EInputAction_Vehicle_Shoot, EInputAction_Character_Shoot},
};

INSTANTIATE_TEST_SUITE_P(Describers, DescriberActionsTest, testing::ValuesIn(kDescriberActionsCases),
                         [](const testing::TestParamInfo<DescriberActionsCase>& describerInfo) {
                             // The name becomes part of the test's name, so GoogleTest needs it to
                             // be unique and made of letters, digits or underscores.
                             return std::string(describerInfo.param.m_name);
                         });

TEST_P(DescriberActionsTest, AddsItsActionsFromThePlayDomainAndNoOthers)
{
    Make(GetParam().m_type);
    // Asked before the first update, the context already knows the action but reports it as
    // inactive.
    EXPECT_FALSE(m_context->IsActionActive(GetParam().m_boundAction));
    Keys().QueueKey(kDescriberShootKey, true);
    Keys().QueueKey(kDescriberHornKey, true);
    Step();
    EXPECT_TRUE(m_context->IsActionActive(GetParam().m_boundAction));
    EXPECT_FLOAT_EQ(m_context->GetActionValue(GetParam().m_boundAction), 1.0f);
    // Held and bound in the domain, but not among the describer's actions.
    EXPECT_FALSE(m_context->IsActionActive(GetParam().m_absentAction));
    EXPECT_FALSE(m_context->IsActionActive(EInputAction_Vehicle_Horn));
    // The horn key stays down here, so the release of the shoot key alone has to turn the action
    // off.
    Keys().QueueKey(kDescriberShootKey, false);
    Step();
    EXPECT_FALSE(m_context->IsActionActive(GetParam().m_boundAction));
}

TEST_F(DescriberFixture, OnFootDescriberAddsAllSixteenActions)
{
    // The one-key-per-action bindings of every action the describer lists.
    const int actions[] = {83, 84, 85, 86, 100, 90, 91, 92, 93, 99, 94, 97, 96, 95, 76, 101};
    // Keys are handed out in list order, so the sixteen actions get codes 2 to 17. Code 16 is also
    // the look-back key, but that binding belongs to the camera domain and does not touch the play
    // actions.
    uint8_t key = 2; // 1, 2, ... then Q, W, ...
    for (const int action : actions)
        GetGlobalActionMap().SetButtonBinding(EInputDomain_Simulation, GetInputActionName(action), key++, 0x8001);
    // The bindings were changed after the fixture had reset the domain, so it is reset once more
    // before the context is made.
    m_simulation.Reset();
    Make(EObjectType_WeaponInputDescriberA);
    // Counting starts again at 2, so the walk below meets the same pairs of key and action as the
    // binding loop.
    key = 2;
    for (const int action : actions)
    {
        Keys().QueueKey(key, true);
        Step();
        EXPECT_TRUE(m_context->IsActionActive(action)) << GetInputActionName(action);
        // The code moves on with the release, so press and release use the same key and one action
        // is let go before the next is pressed.
        Keys().QueueKey(key++, false);
        Step();
        EXPECT_FALSE(m_context->IsActionActive(action)) << GetInputActionName(action);
    }
}

TEST_F(DescriberFixture, CameraLookAxesAreDifferencesOfTheCameraDomainsLookActions)
{
    Make(EObjectType_CameraLookInputDescriber);
    // No update has run yet, and the axis reads zero instead of an undefined value.
    EXPECT_FLOAT_EQ(m_context->GetActionValue(EInputAction_Camera_LookLeftRight), 0.0f);

    // Keys stay down until a release is queued, so the steps build on each other. The axis is
    // right minus left: right alone gives 1 - 0 = 1, both give 1 - 1 = 0, and left alone gives 0 -
    // 1 = -1.
    Keys().QueueKey(kDescriberRightKey, true);
    Step();
    EXPECT_FLOAT_EQ(m_context->GetActionValue(EInputAction_Camera_LookLeftRight), 1.0f);
    Keys().QueueKey(kDescriberLeftKey, true);
    Step();
    EXPECT_FLOAT_EQ(m_context->GetActionValue(EInputAction_Camera_LookLeftRight), 0.0f);
    Keys().QueueKey(kDescriberRightKey, false);
    Step();
    EXPECT_FLOAT_EQ(m_context->GetActionValue(EInputAction_Camera_LookLeftRight), -1.0f);
    // A negative value counts as active too, so the test for activity cannot be a plain check for
    // values above zero.
    EXPECT_TRUE(m_context->IsActionActive(EInputAction_Camera_LookLeftRight));

    // Back minus forward; forward is unbound here.
    EXPECT_FLOAT_EQ(m_context->GetActionValue(EInputAction_Camera_LookForwardBack), 0.0f);
    Keys().QueueKey(kDescriberBackKey, true);
    Step();
    EXPECT_FLOAT_EQ(m_context->GetActionValue(EInputAction_Camera_LookForwardBack), 1.0f);
}

TEST_F(DescriberFixture, CameraLookDescriberWithoutTheCameraDomainReadsZero)
{
    // The slot is emptied before the describer is made. Step still updates m_visuals and the right
    // key is held in it, so the zero comes from the absent service and not from an idle key.
    SetService<VisualsActionFlags>(EService_VisualsActionFlags, nullptr);
    Make(EObjectType_CameraLookInputDescriber);
    Keys().QueueKey(kDescriberRightKey, true);
    Step();
    EXPECT_FLOAT_EQ(m_context->GetActionValue(EInputAction_Camera_LookLeftRight), 0.0f);
}

TEST_F(DescriberFixture, TheCamerasLookControlsReadTheCameraLookDescribersAxes)
{
    std::unique_ptr<CameraLookControls> controls(CreateCameraLookControls(0));
    ASSERT_NE(controls, nullptr);
    // The controls hold one pooled context and its describer.
    const int freeContexts = ObjectPool::FreeCount(EObjectPool_InputContexts);
    const int freeDescribers = ObjectPool::FreeCount(EObjectPool_InputDescribers);
    // This is the controls' own Poll, which brings their axes up to date. The plain Poll() further
    // down is the fixture's and reads the devices.
    controls->Poll();
    EXPECT_FLOAT_EQ(controls->GetLookLeftRight(), 0.0f);
    EXPECT_FLOAT_EQ(controls->GetLookForwardBack(), 0.0f);

    Keys().QueueKey(kDescriberLeftKey, true);
    Keys().QueueKey(kDescriberBackKey, true);
    // Step cannot be used here because it updates m_context, which this test leaves null. The
    // devices and the camera domain are therefore brought up to date by hand before the controls
    // read them.
    Poll();
    m_visuals.Update();
    controls->Poll();
    EXPECT_FLOAT_EQ(controls->GetLookLeftRight(), -1.0f);
    EXPECT_FLOAT_EQ(controls->GetLookForwardBack(), 1.0f);

    controls.reset();
    EXPECT_EQ(ObjectPool::FreeCount(EObjectPool_InputContexts), freeContexts + 1);
    EXPECT_EQ(ObjectPool::FreeCount(EObjectPool_InputDescribers), freeDescribers + 1);
    // A negative index yields no controls at all, so callers have to be ready for null.
    EXPECT_EQ(CreateCameraLookControls(-1), nullptr);
}

// The difference input keeps pointers to the two states and reads them when it is updated.
// Changing a state has no effect on Value until the next Update: 0.75 - 0.25 gives 0.5, and after
// the second change 0.75 - 1.0 gives -0.25, which still counts as active.
TEST(ActionDifferenceInputTest, LivesInASmallBlockAndReadsTheStatesAsTheyStand)
{
    InputActionState minuend;
    InputActionState subtrahend;
    ActionDifferenceInput* const input = MakeBindingObject<ActionDifferenceInput>(&minuend, &subtrahend);
    ASSERT_NE(input, nullptr);
    // The allocator reports a block size of zero for memory that is not its own, so a non-zero
    // size shows where the object lives.
    EXPECT_NE(SmallBlockAllocator::Instance().BlockSizeOf(input), 0u);
    minuend.m_value = 0.75f;
    subtrahend.m_value = 0.25f;
    // The value is the last update's.
    EXPECT_FLOAT_EQ(input->Value(), 0.0f);
    input->Update();
    EXPECT_FLOAT_EQ(input->Value(), 0.5f);
    subtrahend.m_value = 1.0f;
    input->Update();
    EXPECT_FLOAT_EQ(input->Value(), -0.25f);
    EXPECT_TRUE(input->IsActive());
    delete input;
}
TEST_F(DescriberFixture, TheMenusReadTheirActionsThroughAContextOfTheMenuDescriber)
{
    constexpr uint8_t kMenuDownKey = 0xD0;
    constexpr uint8_t kMenuSkipKey = 0x39;
    InputActionMap& map = GetGlobalActionMap();
    map.ResetDomain(EInputDomain_Frontend);
    map.SetButtonBinding(EInputDomain_Frontend, "Menu_Down", kMenuDownKey, 0x8001);
    map.SetButtonBinding(EInputDomain_Frontend, "Movie_Skip", kMenuSkipKey, 0x8001);
    // The domain is a local object behind a global slot. It is declared before the inputs so that
    // it outlives them, and the slot is cleared before the test returns.
    FrontendActionFlags frontend;
    SetService<FrontendActionFlags>(EService_FrontendActionFlags, &frontend);
    frontend.Reset();
    const int freeDescribers = ObjectPool::FreeCount(EObjectPool_InputDescribers);
    const int freeContexts = ObjectPool::FreeCount(EObjectPool_InputContexts);
    {
        MenuActionInputs inputs;
        EXPECT_EQ(ObjectPool::FreeCount(EObjectPool_InputDescribers), freeDescribers - 1) << "a menu describer";
        EXPECT_EQ(ObjectPool::FreeCount(EObjectPool_InputContexts), freeContexts - 1) << "in a context";
        Keys().QueueKey(kMenuDownKey, true);
        Keys().QueueKey(kMenuSkipKey, true);
        Poll();
        frontend.Update();
        EXPECT_TRUE(inputs.IsActive(EMenuAction_Down));
        // A held key leaves the value at zero while IsActive is true, so menu code has to ask
        // IsActive to notice a key.
        EXPECT_FLOAT_EQ(inputs.Value(EMenuAction_Down), 0.0f) << "a key is on or off";
        EXPECT_FALSE(inputs.IsActive(EInputAction_Movie_Skip)) << "held, but no menu action";
        EXPECT_FALSE(inputs.IsBlocked(EMenuAction_Down));
        // There are two separate blocks. The one set here is a mark kept by the inputs, which
        // IsBlocked reports and IsActive ignores. BlockAllHeld works in the domain and turns
        // IsActive off at once, with no further poll or update in between.
        inputs.SetBlocked(EMenuAction_Down, true);
        EXPECT_TRUE(inputs.IsBlocked(EMenuAction_Down)) << "the menus' own block";
        EXPECT_TRUE(inputs.IsActive(EMenuAction_Down)) << "which leaves the action held";
        frontend.BlockAllHeld();
        EXPECT_FALSE(inputs.IsActive(EMenuAction_Down)) << "the domain's block counts";
    }
    EXPECT_EQ(ObjectPool::FreeCount(EObjectPool_InputDescribers), freeDescribers);
    EXPECT_EQ(ObjectPool::FreeCount(EObjectPool_InputContexts), freeContexts);
    SetService<FrontendActionFlags>(EService_FrontendActionFlags, nullptr);
}

} // namespace

TEST_F(DescriberFixture, TheMenuDescriberAddsTheTenMenuActionsOfTheFrontEndDomainAndNoOthers)
{
    constexpr uint8_t kDownKey = 0xD0;
    constexpr uint8_t kSpaceKey = 0x39;
    InputActionMap& map = GetGlobalActionMap();
    map.ResetDomain(EInputDomain_Frontend);
    map.SetButtonBinding(EInputDomain_Frontend, "Menu_Down", kDownKey, 0x8001);
    map.SetButtonBinding(EInputDomain_Frontend, "Menu_ExtraSecond", kDescriberBackKey, 0x8001);
    map.SetButtonBinding(EInputDomain_Frontend, "Movie_Skip", kSpaceKey, 0x8001);
    FrontendActionFlags frontend;
    SetService<FrontendActionFlags>(EService_FrontendActionFlags, &frontend);
    frontend.Reset();
    Make(EObjectType_MenuInputDescriber);
    Keys().QueueKey(kDownKey, true);
    Keys().QueueKey(kDescriberBackKey, true);
    Keys().QueueKey(kSpaceKey, true);
    // Step would update the play and camera domains but not this local one, so the chain is
    // written out: devices, front-end domain, context.
    Poll();
    frontend.Update();
    m_context->Update();
    EXPECT_TRUE(m_context->IsActionActive(EInputAction_Menu_Down));
    EXPECT_TRUE(m_context->IsActionActive(EInputAction_Menu_ExtraSecond)) << "the last of the ten";
    EXPECT_FALSE(m_context->IsActionActive(EInputAction_Movie_Skip)) << "held and bound, but not a menu action";
    // The context is deleted here and not left to the fixture, because the local domain it reads
    // is gone by the time the fixture's destructor runs. Setting the pointer to null keeps that
    // destructor from deleting it a second time.
    DeleteObject(m_context);
    m_context = nullptr;
    SetService<FrontendActionFlags>(EService_FrontendActionFlags, nullptr);
}

TEST_F(DescriberFixture, ThePauseDescriberReadsEscapeAndASecondInputThatIsNeverDown)
{
    constexpr uint8_t kEscapeKey = 1;
    // The test sets up no binding for Escape, and the action ids come from the describer class
    // itself instead of the list of input actions.
    Make(EObjectType_PauseInputDescriber);
    Step();
    EXPECT_FALSE(m_context->IsActionActive(PauseInputDescriber::kEscapeAction));
    Keys().QueueKey(kEscapeKey, true);
    Step();
    EXPECT_TRUE(m_context->IsActionActive(PauseInputDescriber::kEscapeAction));
    // Checked while Escape is held, so the second input is shown not to follow the first.
    EXPECT_FALSE(m_context->IsActionActive(PauseInputDescriber::kSpareAction));
    Keys().QueueKey(kEscapeKey, false);
    Step();
    EXPECT_FALSE(m_context->IsActionActive(PauseInputDescriber::kEscapeAction));
}
