/*
 * Runs one menu screen: reads its record from the layout, holds its widgets, and turns button and
 * pointer input into focus moves, widget actions and back requests. Widgets are addressed by their
 * index in m_widgets, and the links between them are found by sending a direction to a widget's
 * Input and reading the target from the event it fills. ProcessInput first repairs a focus that
 * sits on a disabled widget, then handles the pointer, then the buttons. Moves made by Navigate
 * are reported to the caller through the event, while repairs and pointer hits call SetFocus
 * directly. Enter resets the state that those repairs depend on.
 */
#include "ui/MenuScreen.h"

#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "ui/DefaultMenuHandler.h"
#include "ui/MenuInputs.h"
#include "ui/MenuPageController.h"
#include "ui/MenuSoundLoader.h"

#include <cstring>

namespace
{
// Action texts sit in fixed-size fields that may be filled to the last byte, so the text is copied
// into a buffer one byte longer, which always ends in zero. Without an event dispatcher the text
// is dropped.
void Post(const char* text)
{
    char terminated[kMenuActionBytes + 1] = {};
    std::memcpy(terminated, text, strnlen(text, kMenuActionBytes));
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
        events->Post(terminated);
}

// Expects one of the four directions; Right, like any other value, falls to the default and gives
// Left.
int Opposite(int action)
{
    switch (action)
    {
    case EMenuAction_Up: return EMenuAction_Down;
    case EMenuAction_Down: return EMenuAction_Up;
    case EMenuAction_Left: return EMenuAction_Right;
    default: return EMenuAction_Left;
    }
}

// Directions ProcessInput tries when the focus is on a disabled widget. Attempt 0 uses the last
// direction, which Enter sets to Down, and attempts 1 to 3 take entries 0 to 2.
constexpr int kRetryOrder[] = {EMenuAction_Right, EMenuAction_Up, EMenuAction_Left};
}

bool MenuScreenRecord::Read(MenuLayoutCursor& cursor, uint32_t fileSize)
{
    // The buffer starts with the record's present names, events, background, focus, glide and gate
    // values, so any byte the read leaves untouched keeps its old value. The other bytes start at
    // zero. A failed read returns before any member changes.
    uint8_t bytes[kScreenRecordBytes] = {};
    std::memcpy(bytes, m_name, 8);
    std::memcpy(bytes + 8, m_enterEvent, kMenuActionBytes);
    std::memcpy(bytes + 40, m_backEvent, kMenuActionBytes);
    std::memcpy(bytes + 72, &m_background, 4);
    std::memcpy(bytes + 76, &m_defaultFocus, 4);
    bytes[85] = m_carouselGlideX;
    bytes[86] = m_carouselGlideY;
    std::memcpy(bytes + 90, &m_gateValue, 2);
    if (!cursor.ReadClamped(bytes, fileSize, sizeof(bytes)))
        return false;
    std::memcpy(m_name, bytes, 8);
    // The eight name bytes in the layout need not end in zero, so the member keeps a ninth byte
    // for it. The two event fields get no terminator here; Post copes with that.
    m_name[8] = '\0';
    std::memcpy(m_enterEvent, bytes + 8, kMenuActionBytes);
    std::memcpy(m_backEvent, bytes + 40, kMenuActionBytes);
    m_background = ReadField<int32_t>(bytes, 72);
    m_defaultFocus = ReadField<int32_t>(bytes, 76);
    m_noHistory = bytes[80];
    m_clearsHistory = bytes[81];
    m_ignoresBack = bytes[82];
    m_backWhenNothingFocusable = bytes[83];
    m_carouselSteps = bytes[84];
    m_carouselGlideX = bytes[85];
    m_carouselGlideY = bytes[86];
    m_carouselNeedsHidden = bytes[87];
    m_flags = bytes[88];
    m_gateValue = ReadField<int16_t>(bytes, 90);
    return true;
}

// The order of adding fixes each widget's index, which the default focus and the link targets
// refer to, and also the drawing order. Returns false, storing nothing, when the screen is full.
bool MenuScreen::AddWidget(MenuWidget* widget)
{
    if (m_count >= kMaxScreenWidgets)
        return false;
    m_widgets[m_count++] = widget;
    return true;
}

// An index out of range falls back to the first widget: with 5 widgets, both -1 and 7 give 0.
// Setting the index that already has focus still blurs and focuses that widget again.
void MenuScreen::SetFocus(int32_t index)
{
    if (m_count == 0)
        return;
    if (index < 0 || uint32_t(index) >= m_count)
        index = 0;
    if (IsValid(m_focus))
        m_widgets[m_focus]->OnBlur();
    m_focus = index;
    m_widgets[m_focus]->OnFocus();
    m_widgets[m_focus]->PostExtraA();
}

// Clears what the previous visit left behind, so that the search for an enabled widget starts
// afresh with Down. The gate is told first, then the enter event is posted, and focus is set last.
void MenuScreen::Enter(bool keepFocus, bool gated)
{
    m_lastDirection = EMenuAction_Down;
    m_attempt = 0;
    m_carouselPending = 0;
    m_nothingFocusable = false;
    if (gated)
    {
        if (DefaultMenuHandler* gate = GetService<DefaultMenuHandler>(EService_DefaultMenuHandler))
            (void)gate->ScreenEntered(m_record.m_name, m_record.m_gateValue);
    }
    Post(m_record.m_enterEvent);
    SetFocus(keepFocus ? m_focus : m_record.m_defaultFocus);
}

void MenuScreen::Restart(bool full, bool skip)
{
    if (m_record.m_flags & MenuScreenRecord::kFlagNeverSkipIntros)
        skip = false;
    for (uint32_t i = 0; i < m_count; ++i)
    {
        // Each widget is restarted once focused and once blurred, so both conditions begin from
        // the start. All widgets end up blurred, and m_focus is unchanged, so SetFocus must follow
        // for the focused one to show as such.
        MenuWidget* const widget = m_widgets[i];
        widget->OnFocus();
        widget->Restart(full, skip);
        widget->OnBlur();
        widget->Restart(full, skip);
    }
    for (uint32_t i = 0; i < m_count; ++i)
        m_widgets[i]->ResetPosition(skip);
}

void MenuScreen::Leave(bool withExits)
{
    for (uint32_t i = 0; i < m_count; ++i)
    {
        MenuWidget* const widget = m_widgets[i];
        if (withExits)
            widget->BeginOutro();
        if (widget->Kind() == EMenuWidgetKind_Group && widget->GetState() == EMenuWidgetState_Disabled)
            widget->OnBlur();
    }
}

// A screen without widgets counts as done at once.
bool MenuScreen::ExitsDone() const
{
    for (uint32_t i = 0; i < m_count; ++i)
    {
        if (!m_widgets[i]->ExitDone())
            return false;
    }
    return true;
}

// Follows the links in one direction to the last widget reached. With 0, 1 and 2 linked to the
// right and no link after 2, starting at 0 gives 2. A ring stops just before it returns to the
// start, and the step limit ends loops that never pass the start.
int32_t MenuScreen::FarEnd(int32_t from, int action) const
{
    MenuEvent probe;
    int32_t at = from;
    for (uint32_t walked = 0; walked < m_count; ++walked)
    {
        m_widgets[at]->Input(action, probe, false);
        if (!(probe.m_flags & EMenuEventFlag_Focus) || !IsValid(probe.m_target) || probe.m_target == from)
            break;
        at = probe.m_target;
    }
    return at;
}

bool MenuScreen::CarouselMove(int action, int32_t target, MenuEvent& event)
{
    // A disabled target is followed along its own links until one names no widget.
    MenuEvent probe;
    int32_t end = target;
    for (uint32_t walked = 0; walked < m_count && IsDisabled(end); ++walked)
    {
        m_widgets[end]->Input(action, probe, false);
        if (!(probe.m_flags & EMenuEventFlag_Focus) || !IsValid(probe.m_target))
            break;
        end = probe.m_target;
    }
    // The walk above only serves this check: a disabled target that leads nowhere cancels the
    // move. Otherwise event.m_target stays as it was, and ProcessInput carries on from a disabled
    // widget later.
    if (IsDisabled(end) && end == target && IsDisabled(target))
    {
        MenuEvent next;
        m_widgets[target]->Input(action, next, false);
        if (!(next.m_flags & EMenuEventFlag_Focus) || !IsValid(next.m_target))
        {
            event.m_flags &= ~EMenuEventFlag_Focus;
            return false;
        }
    }
    int32_t at = m_focus;
    const int steps = m_record.m_carouselSteps;
    const int glideDirection = action == EMenuAction_Down || action == EMenuAction_Right ? -1 : 1;
    // Each step sends a widget to the place of its neighbour on the opposite side, wrapping to the
    // far end where there is no link. With 0, 1, 2 linked both ways in a row, focus on 1, Right
    // and 3 steps: 1 goes to 0, 0 goes to 2, and 2 goes to 1.
    for (int step = 0; step < steps; ++step)
    {
        MenuEvent back;
        m_widgets[at]->Input(Opposite(action), back, false);
        int32_t neighbour = (back.m_flags & EMenuEventFlag_Focus) && IsValid(back.m_target) ? back.m_target
                                                                                           : FarEnd(at, action);
        float x = 0.0f, y = 0.0f;
        m_widgets[neighbour]->GetPosition(x, y);
        m_widgets[at]->StartMove(x, y, glideDirection, m_record.m_carouselGlideX, m_record.m_carouselGlideY);
        // The swaps carry the focused widget's shown flag along the chain. In a ring of 3, two
        // swaps already give each widget the flag of the place it moves to; a third would mix up
        // the first and last again.
        if (step + 1 < steps)
        {
            const bool shown = m_widgets[at]->IsShown();
            m_widgets[at]->SetShown(m_widgets[neighbour]->IsShown());
            m_widgets[neighbour]->SetShown(shown);
        }
        at = neighbour;
    }
    // Remembered so that, if the focus lands on a disabled widget, ProcessInput keeps going in the
    // same direction.
    m_carouselPending = action;
    return true;
}

// Returns true only when the focus should move, with the final index in event.m_target; the caller
// must apply it. Actions other than the four directions just go to the focused widget and return
// false, though the event may have been filled. While the focused widget is still moving, input is
// ignored.
bool MenuScreen::Navigate(int action, MenuEvent& event)
{
    if (!IsValid(m_focus) || m_widgets[m_focus]->IsMoving())
        return false;
    MenuWidget* const focused = m_widgets[m_focus];
    focused->Input(action, event, false);
    if (action < EMenuAction_Up || action > EMenuAction_Right)
        return false;
    m_lastDirection = action;
    if (!(event.m_flags & EMenuEventFlag_Focus))
        return false;
    int32_t target = event.m_target;
    if (!IsValid(target))
    {
        event.m_flags &= ~EMenuEventFlag_Focus;
        return false;
    }
    m_widgets[target]->RestartChildren();
    const bool carousel = focused->IsHideable() && m_widgets[target]->IsHideable() &&
                          (m_record.m_carouselNeedsHidden != 1 || !m_widgets[target]->IsShown());
    if (carousel)
    {
        if (!CarouselMove(action, target, event))
            return false;
    }
    else
    {
        // A disabled target is skipped along its own links, at most one step more than there are widgets.
        MenuEvent probe;
        for (uint32_t walked = 0; walked <= m_count && IsDisabled(target); ++walked)
        {
            m_widgets[target]->Input(action, probe, false);
            // No focus link leaves the disabled widget as the target, and ProcessInput searches on
            // from there. A link to an invalid index instead cancels the whole move.
            if (!(probe.m_flags & EMenuEventFlag_Focus))
                break;
            if (!IsValid(probe.m_target))
            {
                event.m_flags &= ~EMenuEventFlag_Focus;
                return false;
            }
            target = probe.m_target;
        }
    }
    event.m_target = target;
    // Skipping disabled widgets can lead back to the start; that counts as no move, so no sound is
    // played.
    if (target == m_focus)
    {
        event.m_flags &= ~EMenuEventFlag_Focus;
        return false;
    }
    m_controller->PlaySound(MenuSoundLoader::ESound_Move);
    Post("reset_attractmode");
    return true;
}

void MenuScreen::HandleSelect(MenuEvent& event, MenuInputs& /*inputs*/)
{
    MenuWidget* const focused = Widget(uint32_t(m_focus));
    if (focused == nullptr)
        return;
    if (focused->CapturesInput())
        focused->CaptureInput(EMenuAction_Select);
    else
    {
        m_pointerMoved = false;
        focused->Input(EMenuAction_Select, event, false);
    }
    // A widget that asks to go back without an action of its own gets the screen's back event; its
    // own action is kept if it has one.
    if ((event.m_flags & EMenuEventFlag_Back) && IsMenuNoAction(event.m_action) && !IsMenuNoAction(m_record.m_backEvent))
    {
        event.m_flags |= EMenuEventFlag_Post;
        event.SetAction(m_record.m_backEvent);
    }
    for (uint32_t i = 0; i < m_count; ++i)
        m_widgets[i]->StopMove();
    m_controller->PlaySound(MenuSoundLoader::ESound_Select);
}

void MenuScreen::ProcessInput(MenuEvent& event, MenuInputs& inputs, uint32_t menuFlags)
{
    m_pointerPending = event.m_pointerPending;
    m_pointerKind = event.m_pointerKind;
    m_pointerX = event.m_pointerX;
    m_pointerY = event.m_pointerY;
    if (m_count == 0)
        return;

    if (IsDisabled(m_focus))
    {
        if (m_carouselPending != 0)
        {
            MenuEvent moved;
            if (Navigate(m_carouselPending, moved) && (moved.m_flags & EMenuEventFlag_Focus))
            {
                SetFocus(moved.m_target);
                m_carouselPending = 0;
            }
        }
        else if (!m_nothingFocusable)
        {
            // One direction is tried per call. After the last direction, Right, Up and Left have
            // all failed, m_attempt reaches 4 and the search stops, so the table index never
            // passes 2.
            const int direction = m_attempt == 0 ? m_lastDirection : kRetryOrder[m_attempt - 1];
            const int last = m_lastDirection;
            MenuEvent moved;
            if (Navigate(direction, moved) && (moved.m_flags & EMenuEventFlag_Focus))
            {
                SetFocus(moved.m_target);
                m_attempt = 0;
            }
            else if (++m_attempt > 3)
                m_nothingFocusable = true;
            // Navigate overwrites m_lastDirection even when it fails, so the player's direction is
            // put back after each try.
            m_lastDirection = last;
        }
    }
    if (m_nothingFocusable && m_record.m_backWhenNothingFocusable)
    {
        event.m_flags = EMenuEventFlag_Back;
        if (!IsMenuNoAction(m_record.m_backEvent))
        {
            event.m_flags |= EMenuEventFlag_Post;
            event.SetAction(m_record.m_backEvent);
        }
        return;
    }
    m_widgets[m_focus]->PostExtraB();
    if (!(menuFlags & MenuSharedState::kFlagInput))
        return;

    m_pointerOver = false;
    // m_pointerMoved is set further down, so hovering takes effect from the next call. Button
    // input clears it, which keeps a resting pointer from pulling the focus back. Where widgets
    // overlap, the one added last ends with the focus.
    if (m_pointerMoved)
    {
        for (uint32_t i = 0; i < m_count; ++i)
        {
            if (m_widgets[i]->HitTest(m_pointerX, m_pointerY))
            {
                if (int32_t(i) != m_focus)
                    SetFocus(int32_t(i));
                m_pointerOver = true;
            }
        }
    }
    if (m_pointerPending)
    {
        switch (m_pointerKind)
        {
        case 0:
            for (uint32_t i = 0; i < m_count; ++i)
            {
                if (!m_widgets[i]->HitTest(m_pointerX, m_pointerY))
                    continue;
                SetFocus(int32_t(i));
                m_widgets[i]->Input(EMenuAction_Select, event, false);
                if (event.m_flags & EMenuEventFlag_Back)
                {
                    event.m_flags = EMenuEventFlag_Back | EMenuEventFlag_Post;
                    event.SetAction(m_record.m_backEvent);
                }
            }
            m_controller->PlaySound(MenuSoundLoader::ESound_Select);
            return;
        case 9:
        case 10:
            m_widgets[m_focus]->PointerAction(m_pointerKind == 9 ? EMenuAction_Select : EMenuAction_Cancel, event);
            return;
        case 11: m_pointerMoved = true; break;
        default: break;
        }
    }

    const bool repeats = (menuFlags & MenuSharedState::kFlagRepeat) != 0;
    bool handled = true;
    MenuWidget* const focused = m_widgets[m_focus];
    // Only one action is handled per call, in the order of these tests: if Up and Left both fire,
    // Left is passed over. A widget that captures input takes Up and Down itself.
    const int vertical = MenuInputRepeat::Fires(inputs, EMenuAction_Up, repeats)     ? EMenuAction_Up
                         : MenuInputRepeat::Fires(inputs, EMenuAction_Down, repeats) ? EMenuAction_Down
                                                                                      : 0;
    if (vertical != 0)
    {
        m_pointerMoved = false;
        if (focused->CapturesInput())
            focused->CaptureInput(vertical);
        else
            Navigate(vertical, event);
    }
    else if (MenuInputRepeat::Fires(inputs, EMenuAction_Left, repeats))
        m_pointerMoved = false, Navigate(EMenuAction_Left, event);
    else if (MenuInputRepeat::Fires(inputs, EMenuAction_Right, repeats))
        m_pointerMoved = false, Navigate(EMenuAction_Right, event);
    else if (MenuInputRepeat::Fires(inputs, EMenuAction_Select, repeats))
        HandleSelect(event, inputs);
    else if (MenuInputRepeat::Fires(inputs, EMenuAction_Cancel, repeats) ||
             (repeats && MenuInputRepeat::Fires(inputs, EMenuAction_AltCancel, repeats)))
    {
        m_pointerMoved = false;
        event.m_flags = EMenuEventFlag_Back;
        if (!IsMenuNoAction(m_record.m_backEvent))
        {
            event.m_flags |= EMenuEventFlag_Post;
            event.SetAction(m_record.m_backEvent);
        }
        m_controller->PlaySound(MenuSoundLoader::ESound_Back);
    }
    else if (MenuInputRepeat::Fires(inputs, EMenuAction_ExtraFirst, repeats))
        Navigate(EMenuAction_ExtraFirst, event);
    else if (MenuInputRepeat::Fires(inputs, EMenuAction_ExtraSecond, repeats))
        Navigate(EMenuAction_ExtraSecond, event);
    else
        handled = false;
    if (handled)
        Post("reset_attractmode");
}

// Moves and animators advance once per draw, before the widget is drawn. Since Navigate refuses
// input while the focused widget moves, a carousel glide needs these calls to finish.
void MenuScreen::Draw(MenuDrawTarget& target, uint32_t textureGroup)
{
    for (uint32_t i = 0; i < m_count; ++i)
    {
        MenuWidget* const widget = m_widgets[i];
        widget->StepMove();
        widget->StepAnimator();
        widget->Draw(target, textureGroup);
    }
}
