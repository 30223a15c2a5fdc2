#pragma once
// What a menu picture run keeps of a presented frame: the open screen's name, the frame itself and
// the band of the window the viewport covers; and the table of keys such a run plays through the
// menus.
#include "core/app/timing/CountdownTimer.h"
#include "core/app/views/ViewportFractions.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "game/session/SessionController.h"
#include "tests/support/app/PictureRunScript.h"
#include "tests/support/app/PlaySessionScript.h"
#include "ui/MenuManager.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

struct MenuPictureSeen
{
    bool m_taken = false;
    std::string m_screen;
    PresentedFrame m_frame;
    float m_top = 0.0f;
    float m_height = 1.0f;
};

/// Reads the frame just presented and the menu open over it.
inline void TakeMenuPicture(MenuPictureSeen& seen)
{
    const MenuManager* const menus = GetService<MenuManager>(EService_MenuManager);
    seen.m_screen = menus != nullptr ? menus->GetScreenName(MenuManager::kOpenMenu) : "";
    seen.m_taken = ReadShownFrame(seen.m_frame);
    seen.m_top = GetViewportTopFraction();
    seen.m_height = GetViewportHeightFraction();
}

/// One step of a menu run: `m_ticks` game ticks after the step before, `m_key` pressed for a tick,
/// or, where `m_picture` is not `kNoMenuPicture`, the run's own action `m_picture` (a picture).
struct MenuKeyStep
{
    int m_ticks;
    uint8_t m_key;
    int m_picture;
};
inline constexpr int kNoMenuPicture = -1;

/// Where a menu run stands in its steps.
struct MenuKeyRun
{
    size_t m_step = 0;
    int m_ticks = 0;
    bool m_started = false;
    uint8_t m_held = 0;
    bool m_quitPosted = false;
};

/// The countdown, updated once per game tick by the root: from play's first world step it plays the
/// steps on the scripted keyboard, then asks the game to end.
class MenuKeyScript : public CountdownTimer
{
public:
    MenuKeyScript(MenuKeyRun& run, std::span<const MenuKeyStep> steps) : m_run(run), m_steps(steps) {}

    void Update() final
    {
        CountdownTimer::Update();
        if (m_run.m_held != 0)
        {
            QueueScriptedKey(m_run.m_held, false);
            m_run.m_held = 0;
        }
        if (!m_run.m_started)
        {
            const SessionController* const session = PlaySession();
            m_run.m_started = session != nullptr && session->GetWorldSteps() > 0;
            return;
        }
        if (m_run.m_step >= m_steps.size())
        {
            PostQuitOnce(m_run.m_quitPosted);
            return;
        }
        const MenuKeyStep& step = m_steps[m_run.m_step];
        if (++m_run.m_ticks < step.m_ticks)
            return;
        m_run.m_ticks = 0;
        ++m_run.m_step;
        if (step.m_picture != kNoMenuPicture)
            Act(step.m_picture);
        else
        {
            QueueScriptedKey(step.m_key, true);
            m_run.m_held = step.m_key;
        }
    }

protected:
    /// The run's action of a step that presses no key.
    virtual void Act(int picture) = 0;

private:
    MenuKeyRun& m_run;
    std::span<const MenuKeyStep> m_steps;
};
