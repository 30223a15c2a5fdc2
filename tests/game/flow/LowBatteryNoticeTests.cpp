// The low-battery notice writes the save silently once per notice: while it waits, tick by tick,
// for the front-end menu to be loaded, and when it opens at once.
#include "core/app/application/Application.h"
#include "core/files/SaveStorageInfo.h"
#include "game/flow/FlowTargets.h"
#include "game/flow/LowBatteryNotice.h"
#include "game/profile/AutosaveTrigger.h"
#include "game/profile/ProfileAutosaveState.h"
#include "tests/game/GameFlowFixture.h"
#include "ui/MenuManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>

namespace
{
/// The current save's writes, counted instead of made.
class CountedSaveFile final : public ProfileAutosaveState
{
public:
    bool SaveNow() override
    {
        ++m_writes;
        return true;
    }
    int m_writes = 0;
};

/// Menus with none open; menu 0 is loaded or not as the case says.
class BatteryMenus final : public MenuManager
{
public:
    explicit BatteryMenus(bool frontEndLoaded) : m_frontEndLoaded(frontEndLoaded) {}
    bool IsLoaded(int id) const override { return id == 0 && m_frontEndLoaded; }
    bool IsAnyOpen() const override { return false; }
    void OpenMenu(int id) override { m_opened = id; }
    bool SwitchToScreen(const char* /*name*/, int /*id*/, uint32_t /*delay*/) override { return true; }
    bool m_frontEndLoaded;
    int m_opened = kNoMenu;
};

struct BatteryCase
{
    const char* m_name;
    bool m_frontEndLoaded;
    bool m_handled;
};

void PrintTo(const BatteryCase& c, std::ostream* out)
{
    *out << c.m_name;
}

class LowBatteryNoticeTest : public GameFlowFixture, public testing::WithParamInterface<BatteryCase>
{
protected:
    LowBatteryNoticeTest()
    {
        std::copy(std::begin(ServiceTable), std::end(ServiceTable), m_before);
        m_application = std::make_unique<Application>();
        SetService<Application>(EService_Application, m_application.get());
        SetService<AutosaveTrigger>(EService_AutosaveTrigger, &m_autosave);
        SetService<ProfileAutosaveState>(EService_ProfileAutosaveState, &m_save);
        SetService<MenuManager>(EService_MenuManager, &m_menus);
        const SaveInfo info{};
        m_save.SetCurrentSave(u"battery", &info);
        ForgetLowBattery();
        FrontEndFlags::Get().m_frontEndReached = true;
        m_application->SetBatteryLow(true);
    }
    ~LowBatteryNoticeTest() override
    {
        ForgetLowBattery();
        FrontEndFlags::Get().m_frontEndReached = false;
        SetService<Application>(EService_Application, nullptr);
        SetService<AutosaveTrigger>(EService_AutosaveTrigger, nullptr);
        SetService<ProfileAutosaveState>(EService_ProfileAutosaveState, nullptr);
        SetService<MenuManager>(EService_MenuManager, nullptr);
        // The application destroys the services of its start-up, most of which it never made
        // here: only those it made stay within its reach.
        void* kept[kServiceCount];
        std::copy(std::begin(ServiceTable), std::end(ServiceTable), kept);
        for (int service = 0; service < kServiceCount; ++service)
        {
            if (ServiceTable[service] == m_before[service])
                ServiceTable[service] = nullptr;
        }
        m_application.reset();
        for (int service = 0; service < kServiceCount; ++service)
        {
            if (kept[service] == m_before[service])
                ServiceTable[service] = kept[service];
        }
    }

    void* m_before[kServiceCount] = {};
    std::unique_ptr<Application> m_application;
    AutosaveTrigger m_autosave;
    CountedSaveFile m_save;
    BatteryMenus m_menus{GetParam().m_frontEndLoaded};
};

const BatteryCase kBatteryCases[] = {
    {"NoMenuLoadedWaitsAndWritesOnce", false, false},
    {"TheFrontEndMenuShowsTheNoticeAfterOneWrite", true, true},
};
} // namespace

TEST_P(LowBatteryNoticeTest, TenTicksOfALowBatteryWriteTheSaveOnce)
{
    for (int tick = 0; tick < 10; ++tick)
        CheckLowBattery();

    EXPECT_EQ(m_save.m_writes, 1);
    EXPECT_EQ(LowBatteryNoticeState::Get().m_handled, GetParam().m_handled);
}

TEST_P(LowBatteryNoticeTest, ADismissedNoticeWritesAgainForTheNextReport)
{
    CheckLowBattery();
    ForgetLowBattery();
    m_application->SetBatteryLow(true);
    CheckLowBattery();

    EXPECT_EQ(m_save.m_writes, 2);
}

INSTANTIATE_TEST_SUITE_P(Notices, LowBatteryNoticeTest, testing::ValuesIn(kBatteryCases),
                         [](const auto& entry) { return std::string(entry.param.m_name); });
