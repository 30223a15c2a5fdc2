#pragma once

// The menus' pages walked by scripted keys, one call a game tick: each step waits for its screen
// (a page of menu 0 or of the developer menu, a film by its name, or play), lets it settle (its
// intro takes no input), then presses its key or types its name and lets go on the next tick. The
// front end's and the pause menu's save and load pages are walked so.
#include "game/flow/FmvPlaybackState.h"
#include "tests/support/app/PlaySessionScript.h"
#include "ui/MenuManager.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

class SaveMenuWalk
{
public:
    static constexpr uint8_t kEscape = 0x01;
    static constexpr uint8_t kReturn = 0x1C;
    static constexpr uint8_t kUp = 0xC8;
    static constexpr uint8_t kDown = 0xD0;
    static constexpr uint8_t kShift = 0x2A;
    /// Ticks a screen is left before its key: the screens of these pages have no intro.
    static constexpr int kSettle = 12;

    /// One step: the screen it waits for ("" for play), then a key, or a name typed before Return.
    struct Step
    {
        const char* m_screen;
        uint8_t m_key;
        const char* m_typed = nullptr;
    };

    /// Escape in play, down from "Resume" past "Restart" and "Other era" onto "Save/Load", "Save",
    /// the empty line, `name`, then on "LSDok" back to the first page, "Load", the first line and
    /// "Yes", and "LSDok" again.
    static std::vector<Step> SaveThenLoad(const char* name)
    {
        return {{"", kEscape},        {"MAIN", kDown},   {"MAIN", kDown},
                {"MAIN", kDown},      {"MAIN", kReturn}, {"LSD1", kDown},
                {"LSD1", kReturn},    {"LSD2", kReturn}, {"NameEnt", kReturn, name},
                {"LSDok", kReturn},   {"LSD1", kReturn}, {"LSD2", kReturn},
                {"LODOyes", kReturn}, {"LSDok", kReturn}};
    }

    explicit SaveMenuWalk(std::vector<Step> steps) : m_steps(std::move(steps)) {}

    /// Called on a step's settled screen, before its key: the step's index.
    std::function<void(size_t)> m_beforeKey;
    /// Presses (true) or lets go of (false) a step's key; by default on the scripted keyboard. A
    /// pad's walk presses the pad's buttons for the keys instead.
    std::function<void(uint8_t, bool)> m_press = [](uint8_t key, bool down) { QueueScriptedKey(key, down); };

    /// One game tick of the walk.
    void Update()
    {
        ++m_ticks;
        for (uint8_t& key : m_held)
            if (key != 0)
                m_press(key, false), key = 0;
        const std::string screen = Screen();
        if (m_pages.empty() || m_pages.back() != screen)
            m_pages.push_back(screen);
        if (Done())
            return;
        const Step& step = m_steps[m_next];
        const bool inPlay = step.m_screen[0] == '\0';
        if (inPlay ? !(PlaySession() != nullptr && PlaySession()->GetWorldSteps() > 10) : screen != step.m_screen)
        {
            m_ticks = 0;
            return;
        }
        if (!inPlay && m_ticks < kSettle)
            return;
        if (step.m_typed != nullptr && m_typed < std::strlen(step.m_typed))
        {
            if (m_ticks % 4 == 0)
                TypeCharacter(step.m_typed[m_typed++]);
            if (m_typed == std::strlen(step.m_typed))
                m_ticks = 0; // the whole name settles on the page before Return
            return;
        }
        if (m_beforeKey)
            m_beforeKey(m_next);
        Hold(step.m_key);
        ++m_next;
        m_ticks = 0;
        m_typed = 0;
    }

    bool Done() const { return m_next >= m_steps.size(); }
    size_t NextStep() const { return m_next; }
    /// The screen a film shows: "film:" and the film's name.
    static std::string FilmScreen(const char* film) { return std::string("film:") + film; }

    /// The film playing (FilmScreen), else menu 0's screen, or "" while it is closed.
    static std::string Screen()
    {
        const CompositeGameState* const root = GetCompositeState(EService_RootGameState);
        if (root != nullptr && root->GetCurrentStateId() == EService_FmvPlaybackState)
        {
            const auto* const film =
                dynamic_cast<const FmvPlaybackState*>(GetService<GameState>(EService_FmvPlaybackState));
            return FilmScreen(film != nullptr ? film->GetVideoName() : "");
        }
        // Menu 0 holds the front end's and the pause menu's pages, menu 1 the developer menu's,
        // menu 3 the options list's.
        const MenuManager* const menus = GetService<MenuManager>(EService_MenuManager);
        for (const int menu : {0, 1, 3})
        {
            const char* const name = menus != nullptr && menus->IsOpen(menu) ? menus->GetScreenName(menu) : nullptr;
            if (name != nullptr)
                return name;
        }
        return "";
    }
    /// The screens seen, in order, "-" for a closed menu.
    std::string Pages() const
    {
        std::string pages;
        for (const std::string& page : m_pages)
            pages += (page.empty() ? "-" : page) + " ";
        return pages;
    }

private:
    void Hold(uint8_t key)
    {
        m_press(key, true);
        for (uint8_t& held : m_held)
            if (held == 0)
            {
                held = key;
                return;
            }
    }
    /// Letters (Shift for capitals) and digits.
    void TypeCharacter(char c)
    {
        static const char kLetters[] = "qwertyuiopasdfghjklzxcvbnm";
        static const uint8_t kLetterCodes[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                                               33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
        if (c >= '0' && c <= '9')
        {
            Hold(c == '0' ? uint8_t(11) : uint8_t(2 + (c - '1')));
            return;
        }
        const bool upper = c >= 'A' && c <= 'Z';
        const char lower = upper ? char(c - 'A' + 'a') : c;
        const char* const at = std::strchr(kLetters, lower);
        if (at == nullptr)
            return;
        if (upper)
            Hold(kShift);
        Hold(kLetterCodes[at - kLetters]);
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    size_t m_typed = 0;
    int m_ticks = 0;
    uint8_t m_held[4] = {};
    std::vector<std::string> m_pages;
};
