#pragma once

#include "ui/MenuLayoutFormat.h"
#include "ui/MenuWidget.h"

#include <cstdint>

class MenuInputs;
class MenuPageController;

/// A screen's record as read (defaults where the file's record is shorter).
struct MenuScreenRecord
{
    char m_name[9] = "NONE";
    char m_enterEvent[kMenuActionBytes + 1] = "<NoAction>";
    char m_backEvent[kMenuActionBytes + 1] = "<NoAction>";
    int32_t m_background = -1;
    int32_t m_defaultFocus = 0;
    uint8_t m_noHistory = 0;
    uint8_t m_clearsHistory = 0;
    uint8_t m_ignoresBack = 0;
    uint8_t m_backWhenNothingFocusable = 0;
    uint8_t m_carouselSteps = 0;
    uint8_t m_carouselGlideX = 1;
    uint8_t m_carouselGlideY = 1;
    uint8_t m_carouselNeedsHidden = 0;
    uint8_t m_flags = 0;
    int16_t m_gateValue = -1;

    static constexpr uint8_t kFlagNeverSkipIntros = 1;
    static constexpr uint8_t kFlagBackPlaysIntros = 2;
    static constexpr uint8_t kFlagForwardPlaysIntros = 4;

    /// Reads a record of `fileSize` bytes at the cursor.
    bool Read(MenuLayoutCursor& cursor, uint32_t fileSize);
};

/// One screen of a menu: its widgets in file order (their index is what links and focus use) and
/// the navigation between them.
class MenuScreen
{
public:
    MenuScreen(MenuPageController* controller) : m_controller(controller) {}

    bool AddWidget(MenuWidget* widget);
    uint32_t WidgetCount() const { return m_count; }
    MenuWidget* Widget(uint32_t index) const { return index < m_count ? m_widgets[index] : nullptr; }
    MenuScreenRecord& Record() { return m_record; }
    const MenuScreenRecord& Record() const { return m_record; }
    const char* Name() const { return m_record.m_name; }

    int32_t Focus() const { return m_focus; }
    /// Blurs the old focus, focuses the new one and posts its focus event; an index at or beyond
    /// the widget count becomes 0.
    void SetFocus(int32_t index);
    /// Entering: navigation reset, the gate told, the enter event posted, the focus given.
    void Enter(bool keepFocus, bool gated);
    /// Every widget focused, restarted, blurred and restarted, then back to its layout position.
    void Restart(bool full, bool skip);
    /// Exits (with outros) or at once; disabled groups are blurred either way.
    void Leave(bool withExits);
    bool ExitsDone() const;
    /// The screen's input for one update, into the event.
    void ProcessInput(MenuEvent& event, MenuInputs& inputs, uint32_t menuFlags);
    void Draw(MenuDrawTarget& target, uint32_t textureGroup);
    bool PointerOverWidget() const { return m_pointerOver; }

    /// Turns a navigation input into a focus move (in the event); whether the focus changes.
    bool Navigate(int action, MenuEvent& event);

private:
    bool IsValid(int32_t index) const { return index >= 0 && uint32_t(index) < m_count; }
    bool IsDisabled(int32_t index) const { return IsValid(index) && m_widgets[index]->GetState() == EMenuWidgetState_Disabled; }
    /// The far end of the links from a widget in a direction (bounded by the widget count).
    int32_t FarEnd(int32_t from, int action) const;
    bool CarouselMove(int action, int32_t target, MenuEvent& event);
    void HandleSelect(MenuEvent& event, MenuInputs& inputs);

    MenuPageController* m_controller;
    MenuWidget* m_widgets[kMaxScreenWidgets] = {};
    uint32_t m_count = 0;
    MenuScreenRecord m_record;
    int m_lastDirection = EMenuAction_Down;
    int m_attempt = 0;
    int m_carouselPending = 0;
    bool m_nothingFocusable = false;
    int32_t m_focus = 0;
    bool m_pointerPending = false;
    int m_pointerKind = 0;
    float m_pointerX = 0.0f;
    float m_pointerY = 0.0f;
    bool m_pointerMoved = false;
    bool m_pointerOver = false;
};
