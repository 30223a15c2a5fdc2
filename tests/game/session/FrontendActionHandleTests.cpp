// The front end's action domain as it stands: handles made on it answer every action inactive.
#include "core/input/InputActionHandle.h"
#include "core/input/InputActions.h"
#include "control/input/InputActionDomain.h"
#include "control/input/KeyMappingScreen.h"
#include "core/time/EventListener.h"
#include "ui/GuiQueryChannel.h"

#include <gtest/gtest.h>

TEST(FrontendActionHandleTest, EveryActionOfTheFrontEndDomainIsInactive)
{
    FrontendActionFlags actions;
    for (const int action : {EInputAction_Alt_Pause, EInputAction_Launch_Map, EInputAction_CutScene_Skip})
    {
        const InputActionHandle handle(action, &actions);
        EXPECT_FALSE(handle.IsActive()) << action;
        EXPECT_FALSE(handle.IsBlocked()) << action;
    }
}
