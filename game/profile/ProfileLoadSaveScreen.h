#pragma once

#include "core/files/SaveStorageInfo.h"
#include "core/time/EventListener.h"
#include "game/profile/NameEntryBuffer.h"
#include "game/profile/SaveAccess.h"

#include <array>
#include <string>

class MenuManager;
class PlayerProfile;

/// The profile load and save screens: list the saves, load, save over, delete, or name a new save.
/// A step machine that the owning state opens, updates every tick until it answers false, then
/// closes; its pages are screens of menu 0, and the menu's events and widget queries reach it
/// through its listener. The front end's and the pause menu's screens differ in a few points.
class ProfileLoadSaveScreen : public EventListener
{
public:
    enum EMode
    {
        EMode_None = 0,
        EMode_Load = 1,
        EMode_Save = 2,
        EMode_Delete = 3,
        EMode_NewGame = 4, ///< pause screen: naming the save of the new game being started
    };
    static constexpr int kPageCount = 21;
    static constexpr int kMenuId = 0;
    /// Lines a list page shows.
    static constexpr int kListLines = 10;
    /// Ticks a success page stays before the screen moves on.
    static constexpr int kSuccessTicks = 120;
    /// The menu flag that gives the name entry the keyboard.
    static constexpr uint32_t kNameEntryFlag = 4;

    ~ProfileLoadSaveScreen() override = default;
    ProfileLoadSaveScreen(const ProfileLoadSaveScreen&) = delete;
    ProfileLoadSaveScreen& operator=(const ProfileLoadSaveScreen&) = delete;

    virtual void Open() = 0;
    /// True while the screen runs.
    bool Update();
    void Close();
    void OnEvent(const char* name, const char* argument) override;

    int GetStep() const { return m_step; }
    int GetPage() const { return m_page; }
    int GetMode() const { return m_mode; }
    int GetScroll() const { return m_scroll; }
    const std::u16string& GetSaveName() const { return m_saveName; }
    const NameEntryBuffer& GetNameEntry() const { return m_nameEntry; }
    SaveAccess& GetSaveAccess() { return m_access; }
    /// The screen name of a page, or null.
    const char* GetPageScreen(int page) const;

    /// The menu screen of each page.
    using PageNames = std::array<const char*, kPageCount>;

protected:
    ProfileLoadSaveScreen(const PageNames& pages, bool pause) : m_pages(pages), m_pause(pause) {}

    /// The part of Open both screens share: the profile's blocks committed and copied into the
    /// payload buffer, the list emptied, scroll 0, mode 0.
    void BeginOpen();
    void Subscribe();
    void ShowPage(int page);
    void SetStepAndPage(int step, int page)
    {
        m_step = step;
        ShowPage(page);
    }
    /// Clears the name and gives the name entry the keyboard.
    void StartNameEntry();

    std::u16string m_saveName;
    NameEntryBuffer m_nameEntry;
    int m_step = 0;
    int m_mode = EMode_None;

private:
    void StepList();
    void StepDescribe();
    void StepAfterListing();
    void StepLoad();
    void StepSave();
    void StepDelete();
    void StepFinish();
    void RevertProfile();
    /// Reacts to an event of the current page; false when the page has no use for it.
    bool HandlePageEvent(const char* name, const char* argument);
    bool HandleListEvent(const char* name, const char* argument);
    bool HandleSmallPageEvent(const char* name);
    void AcceptName();
    /// Answers a widget query; false when the name is not one.
    bool AnswerQuery(const char* name, const char* argument);
    void AnswerText(const std::u16string& text);
    /// Whether line n (1-based, after the scroll) is past the listed saves and the empty line.
    bool IsLineBeyond(int line) const;
    bool CanPageDown() const;
    bool IsSaving() const { return m_mode == EMode_Save || m_mode == EMode_NewGame; }

    PageNames m_pages;
    bool m_pause;
    SaveAccess m_access;
    std::u16string m_queryText;
    int m_returnStep = 0;
    int m_page = 0;
    int m_pageTicks = 0;
    int m_describeIndex = 0;
    int m_scroll = 0;
    bool m_subscribed = false;

protected:
    bool m_loaded = false; ///< pause screen: a save was loaded
};

/// The profile screen of the front end (service 190): opened by the main menu to load a profile,
/// to name the save of a new one, or to load the save named by "-save:" at once.
class FrontendProfileScreen final : public ProfileLoadSaveScreen
{
public:
    FrontendProfileScreen();
    void Open() override;
};

/// The profile screen of the pause menu (service 191), run by the save and load state of play.
class PauseProfileScreen final : public ProfileLoadSaveScreen
{
public:
    PauseProfileScreen();
    void Open() override;
    bool WasLoaded() const { return m_loaded; }
};

/// The save name of a "-save:" path, or empty when the name is longer than 32 characters or
/// holds a character outside the save-name alphabet (reported in one line naming it).
std::u16string CommandLineSaveName(std::u16string_view path);
