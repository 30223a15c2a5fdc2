/*
 * Builds a focusable menu item from a layout cursor, draws it and turns inputs into menu events.
 * Create reads the base widget, then rows of children, then a trailing record that holds links,
 * action texts and flags. The state set by focus, blur, disabling or a query picks the row that
 * Draw ticks and draws. Input and PointerAction only fill in a MenuEvent for the caller, while
 * PostExtraA and PostExtraB post to the event dispatcher themselves. Moves and fades advance one
 * call at a time, by StepMove and FadeChildren.
 */
#include "ui/MenuGroupWidget.h"

#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "ui/GuiQueryChannel.h"
#include "ui/MenuPageController.h"
#include "ui/MenuSoundLoader.h"

#include <cmath>
#include <cstring>

namespace
{
// Offsets in the group record.
constexpr uint32_t kLinks = 4;
constexpr uint32_t kDirectionActions = 100;    // up, down, left, right, select: 32 bytes each
constexpr uint32_t kStateQuery = 260;
constexpr uint32_t kPointerSelect = 292;
constexpr uint32_t kPointerCancel = 324;
constexpr uint32_t kExtraFirst = 356;
constexpr uint32_t kExtraSecond = 388;
constexpr uint32_t kFocusEvent = 420;
constexpr uint32_t kFocusedEvent = 452;
constexpr uint32_t kFlags = 484;

// A record has two tracks, and a fade on either one counts. A null record, from a header without
// that animation, has none.
bool HasFade(const AnimationRecord* record, int opcode)
{
    return record != nullptr && (record->m_opcode[0] == opcode || record->m_opcode[1] == opcode);
}

void Post(const char* action)
{
    // The extra zero byte keeps the copy terminated even when the action fills its whole field
    // without a terminator.
    char text[kMenuActionBytes + 1] = {};
    std::memcpy(text, action, strnlen(action, kMenuActionBytes));
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
        events->Post(text);
}
}

bool MenuGroupWidget::Create(MenuLayoutCursor& cursor, const MenuSizeTable& sizes, MenuPageController* controller)
{
    if (!MenuWidget::Create(cursor, sizes, controller))
        return false;
    // The row count is checked before use because it bounds the indices into the fixed child
    // arrays.
    if (!cursor.ReadU32(m_rowCount) || m_rowCount > kMaxGroupRows)
        return false;
    const AnimationRecord* intro = m_header.m_intro >= 0 ? controller->GetAnimationRecord(m_header.m_intro) : nullptr;
    const AnimationRecord* outro = m_header.m_outro >= 0 ? controller->GetAnimationRecord(m_header.m_outro) : nullptr;
    for (uint32_t row = 0; row < m_rowCount; ++row)
    {
        uint32_t count = 0;
        if (!cursor.ReadU32(count) || count > kMaxGroupRowChildren)
            return false;
        for (uint32_t i = 0; i < count; ++i)
        {
            uint8_t kind = 0;
            if (!cursor.ReadU8(kind))
                return false;
            if (kind < 1 || kind > kMenuWidgetKinds || kind == EMenuWidgetKind_Group)
                continue;    // consumed alone
            MenuWidget* const child = controller->NewWidget(kind);
            if (child == nullptr || !child->Create(cursor, sizes, controller))
                return false;
            // The position the child has after Create is handed back as its local position, and
            // the group's own position then goes in as the offset.
            float x = 0.0f, y = 0.0f;
            child->GetPosition(x, y);
            child->SetLocalPosition(x, y);
            // Children take over the group's intro or outro only when it contains a fade; any
            // other animation gives them -1.
            child->InheritAnimations(HasFade(intro, WidgetAnimator::kFadeIn) ? m_header.m_intro : int16_t(-1),
                                     HasFade(outro, WidgetAnimator::kFadeOut) ? m_header.m_outro : int16_t(-1));
            child->SetOffset(m_x, m_y);
            // Counting here, after a successful Create, means skipped kinds leave no gap in the
            // row.
            m_children[row][m_childCounts[row]++] = child;
        }
    }
    // The record after the children; an older, shorter one keeps "<NoAction>" everywhere.
    for (uint32_t offset = kDirectionActions; offset < kFlags; offset += kMenuActionBytes)
        SetMenuNoAction(reinterpret_cast<char*>(m_record + offset));
    // 0xFF matches no link type, so a link that a shorter record lacks does nothing in ApplyLink.
    for (uint32_t i = 0; i < 5; ++i)
        m_record[kLinks + i * 8] = 0xFF;
    if (!cursor.ReadClamped(m_record, sizes.KindRecord(EMenuWidgetKind_Group), kGroupRecordBytes))
        return false;
    // Each link takes 8 bytes, a type byte and then a target 4 bytes in: select, link 4, has its
    // type at 36 and its target at 40.
    for (int i = 0; i < 5; ++i)
        m_links[i] = {m_record[kLinks + i * 8], ReadField<int32_t>(m_record, kLinks + i * 8 + 4)};
    m_fileFlags = uint8_t(ReadField<uint32_t>(m_record, kFlags));
    m_groupFlags = m_fileFlags;
    return true;
}

void MenuGroupWidget::Draw(MenuDrawTarget& target, uint32_t textureGroup)
{
    if (!IsMenuNoAction(Action(kStateQuery)))
    {
        if (GuiQueryChannel* queries = GetService<GuiQueryChannel>(EService_GuiQueryChannel))
        {
            // An answer outside 0 to 2 keeps the current state, so the state stays usable as a row
            // index. The query comes before DrawnRow so that a new state shows in the same draw.
            const int32_t answer = queries->QueryInt(m_state, Action(kStateQuery));
            m_state = answer >= 0 && answer <= 2 ? answer : m_state;
        }
    }
    const uint32_t row = DrawnRow();
    for (uint32_t i = 0; i < m_childCounts[row]; ++i)
    {
        MenuWidget* const child = m_children[row][i];
        // Given on every draw, so the children follow the group while it moves.
        child->SetOffset(m_x, m_y);
        if (const WidgetAnimator* animator = child->Animator())
        {
            if (animator->SlideStatus() != WidgetAnimator::ESlide_Running)
                child->StepAnimator();
        }
        // Ticking comes before the shown test, so the children of a hidden group still get the
        // state and keep animating.
        child->Tick(m_state);
        if (IsHideable())
        {
            child->SetOffset(m_x, m_y);
            if (!IsShown())
                continue;
        }
        child->Draw(target, textureGroup);
    }
}

// Assigns the flags rather than adding to them, so callers must add the post flag afterwards. An
// unknown link type leaves the event as it was.
void MenuGroupWidget::ApplyLink(int direction, MenuEvent& event) const
{
    const Link& link = m_links[direction];
    switch (link.m_type)
    {
    case ELinkType_Focus: event.m_flags = EMenuEventFlag_Focus, event.m_target = link.m_target; break;
    case ELinkType_Open: event.m_flags = EMenuEventFlag_Open, event.m_target = link.m_target; break;
    case ELinkType_Back: event.m_flags = EMenuEventFlag_Back, event.m_target = 0; break;
    default: break;
    }
}

// Maps the action to a link and its action text. With reverse set, Down becomes direction 0 and so
// uses the up link and the text at offset 100.
void MenuGroupWidget::Input(int action, MenuEvent& event, bool reverse)
{
    event.m_flags = 0;
    event.m_target = -1;
    int direction = -1;
    switch (action)
    {
    case EMenuAction_Up: direction = reverse ? 1 : 0; break;
    case EMenuAction_Down: direction = reverse ? 0 : 1; break;
    case EMenuAction_Left: direction = reverse ? 3 : 2; break;
    case EMenuAction_Right: direction = reverse ? 2 : 3; break;
    case EMenuAction_Select:
        ApplyLink(4, event);
        // A Back link on select suppresses the action text; the four directions post theirs even
        // with a Back link.
        if (event.m_flags != EMenuEventFlag_Back && !IsMenuNoAction(Action(kDirectionActions + 4 * kMenuActionBytes)))
        {
            event.m_flags |= EMenuEventFlag_Post;
            event.SetAction(Action(kDirectionActions + 4 * kMenuActionBytes));
        }
        return;
    case EMenuAction_ExtraFirst:
    case EMenuAction_ExtraSecond: {
        const char* const extra = Action(action == EMenuAction_ExtraFirst ? kExtraFirst : kExtraSecond);
        if (IsMenuActionSet(extra))
        {
            event.m_flags = EMenuEventFlag_Post;
            event.SetAction(extra);
            if (MenuSoundLoader* sounds = GetService<MenuSoundLoader>(EService_MenuSoundLoader))
                sounds->PlaySound(MenuSoundLoader::ESound_Select, false);
        }
        return;
    }
    default: return;
    }
    ApplyLink(direction, event);
    const char* const actionText = Action(kDirectionActions + uint32_t(direction) * kMenuActionBytes);
    if (!IsMenuNoAction(actionText))
    {
        event.m_flags |= EMenuEventFlag_Post;
        event.SetAction(actionText);
    }
}

// Adds to the event without clearing it, so flags the caller has already set survive.
void MenuGroupWidget::PointerAction(int action, MenuEvent& event)
{
    const char* text = nullptr;
    if (action == EMenuAction_Select)
        text = Action(kPointerSelect);
    else if (action == EMenuAction_Cancel)
        text = Action(kPointerCancel);
    if (text != nullptr && !IsMenuNoAction(text))
    {
        event.m_flags |= EMenuEventFlag_Post;
        event.SetAction(text);
    }
}

void MenuGroupWidget::OnBlur()
{
    m_state = EMenuWidgetState_Normal;
    // Row 0 is ticked at once, so its children learn of the normal state without waiting for the
    // next Draw.
    for (uint32_t i = 0; i < m_childCounts[0]; ++i)
        m_children[0][i]->Tick(EMenuWidgetState_Normal);
}

bool MenuGroupWidget::HitTest(float x, float y) const
{
    // The edges themselves do not count as hits. A zero first record byte turns hit testing off
    // for the group.
    return m_state != EMenuWidgetState_Disabled && m_record[0] != 0 && x > m_x && x < m_x + m_header.m_width &&
           y > m_y && y < m_y + m_header.m_height;
}

void MenuGroupWidget::Restart(bool full, bool skip)
{
    // A hideable group keeps its position and shown flag through a partial restart; only a full
    // one restores the layout values.
    if (full || !IsHideable())
    {
        m_x = m_layoutX;
        m_y = m_layoutY;
        m_groupFlags = m_fileFlags;
    }
    if (m_hasAnimator)
        m_animator.Start(skip);
    StopMove();
    const uint32_t row = DrawnRow();
    for (uint32_t i = 0; i < m_childCounts[row]; ++i)
    {
        if (WidgetAnimator* animator = m_children[row][i]->Animator())
            animator->Start(skip);
    }
}

void MenuGroupWidget::RestartChildren()
{
    // Only rows 0 and 1 restart their loops; rows 2 and 3 are left running.
    for (uint32_t row = 0; row < 2; ++row)
    {
        for (uint32_t i = 0; i < m_childCounts[row]; ++i)
        {
            if (WidgetAnimator* animator = m_children[row][i]->Animator())
                animator->RestartLoop();
        }
    }
}

void MenuGroupWidget::SetShown(bool shown)
{
    m_groupFlags = shown ? uint8_t(m_groupFlags | kFlagShown) : uint8_t(m_groupFlags & ~kFlagShown);
}

// Sets the start, target and step size of a slide that StepMove carries out. With direction 0, x
// 0.5, width 0.3 and a group at 0.2, the start jumps to 0.8, and 10 steps of 0.03 bring it back to
// 0.5. A group already on the starting side of the target slides from where it is.
void MenuGroupWidget::StartMove(float x, float y, int direction, uint16_t xSteps, uint16_t ySteps)
{
    m_targetX = x;
    m_targetY = y;
    m_direction = direction;
    if (direction <= 0)
    {
        if (x > m_x)
            m_x = x + m_header.m_width;
        if (y > m_y)
            m_y = y + m_header.m_height;
    }
    else
    {
        if (x < m_x)
            m_x = x - m_header.m_width;
        if (y < m_y)
            m_y = y - m_header.m_height;
    }
    // A step count of 0 is taken as 1, which avoids dividing by zero and arrives in one step.
    m_stepX = std::fabs(x - m_x) / float(xSteps == 0 ? 1 : xSteps);
    m_stepY = std::fabs(y - m_y) / float(ySteps == 0 ? 1 : ySteps);
    m_moving = true;
}

void MenuGroupWidget::StepMove()
{
    if (!m_moving)
        return;
    // The clamp lands exactly on the target, which is what makes the equality test reliable.
    auto approach = [](float& value, float target, float step) {
        if (value < target)
            value = std::fmin(value + step, target);
        else if (value > target)
            value = std::fmax(value - step, target);
        return value == target;
    };
    // Both axes are stepped before the results are combined, so one axis finishing first does not
    // hold up the other.
    const bool xDone = approach(m_x, m_targetX, m_stepX);
    const bool yDone = approach(m_y, m_targetY, m_stepY);
    m_moving = !(xDone && yDone);
}

// Ends a move by jumping to its target, not by freezing the group midway.
void MenuGroupWidget::StopMove()
{
    if (!m_moving)
        return;
    m_x = m_targetX;
    m_y = m_targetY;
    m_moving = false;
}

void MenuGroupWidget::BeginOutro()
{
    MenuWidget::BeginOutro();
    const uint32_t row = DrawnRow();
    for (uint32_t i = 0; i < m_childCounts[row]; ++i)
        m_children[row][i]->BeginOutro();
}

void MenuGroupWidget::CaptureInput(int action)
{
    const uint32_t row = DrawnRow();
    for (uint32_t i = 0; i < m_childCounts[row]; ++i)
        m_children[row][i]->CaptureInput(action);
}

bool MenuGroupWidget::CapturesInput() const
{
    // The count is tested first because the slot is null in an empty row. Only the first child of
    // row 0 is asked, whatever row is drawn.
    return m_childCounts[0] != 0 && m_children[0][0]->CapturesInput();
}

void MenuGroupWidget::PostExtraA()
{
    if (IsMenuActionSet(Action(kFocusEvent)))
        Post(Action(kFocusEvent));
}

void MenuGroupWidget::PostExtraB()
{
    if (IsMenuActionSet(Action(kFocusedEvent)))
        Post(Action(kFocusedEvent));
}

// The first call records the clock, and later calls derive the alpha from the time elapsed.
// Halfway through a fade in, a group alpha of 0.8 gives 0.4; halfway through a fade out gives 0.5.
// Without an animator or controller it reports being over at once.
bool MenuGroupWidget::FadeChildren(const AnimationRecord& record, int track, int opcode)
{
    if (!m_hasAnimator || m_controller == nullptr)
        return true;
    const float now = m_controller->GetClock();
    if (m_fadeStart < 0.0f)
        m_fadeStart = now;
    const float duration = record.m_duration[track];
    // A zero, negative or non-finite duration counts as over, which also keeps the division below
    // valid.
    const bool over = !(std::isfinite(duration) && duration > 0.0f) || now - m_fadeStart >= duration;
    const float p = over ? 1.0f : (now - m_fadeStart) / duration;
    const float alpha = opcode == WidgetAnimator::kFadeIn ? p * m_header.m_colour.m_a : 1.0f - p;
    const uint32_t row = DrawnRow();
    for (uint32_t i = 0; i < m_childCounts[row]; ++i)
    {
        if (WidgetAnimator* animator = m_children[row][i]->Animator())
            animator->SetAlpha(over ? (opcode == WidgetAnimator::kFadeIn ? m_header.m_colour.m_a : 0.0f) : alpha);
    }
    if (over)
        m_fadeStart = -1.0f;
    return over;
}
