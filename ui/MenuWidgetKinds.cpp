/*
 * Draws pictures, text, movie frames, bars, lists, icons and choices from fixed byte offsets in
 * each widget's raw record. OnCreated copies query strings out of the record once; Draw then uses
 * the copies to ask the GuiQueryChannel for live values, and does without them when the channel is
 * missing or the string is a no-action. The text widget also scrolls: Tick builds the rotated
 * string that Draw shows, and SetOffset adds the scroll. Lists chain themselves through s_lists so
 * that Find can reach them by name.
 */
#include "ui/MenuWidgetKinds.h"

#include "core/registry/ServiceTable.h"
#include "ui/GuiQueryChannel.h"
#include "ui/MenuBackgroundMovie.h"
#include "ui/MenuPageController.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

void CopyRecordAction(char* destination, const uint8_t* record, uint32_t offset)
{
    // The destination must hold kMenuActionBytes + 1 chars; clearing the extra one first
    // terminates an action that fills its whole field.
    std::memset(destination, 0, kMenuActionBytes + 1);
    std::memcpy(destination, record + offset, kMenuActionBytes);
}

namespace
{
void DefaultAction(uint8_t* record, uint32_t offset)
{
    SetMenuNoAction(reinterpret_cast<char*>(record + offset));
}

GuiQueryChannel* Queries()
{
    return GetService<GuiQueryChannel>(EService_GuiQueryChannel);
}

/// The part of a cell a fraction fills, from the side the bar grows from.
void CutCell(uint32_t direction, float fraction, MenuRect& rect, MenuUv& uv)
{
    // The rectangle and the texture range are cut by the same fraction, so the picture is cropped
    // and not squeezed. For direction 0 with x 10, width 20, u from 0 to 1 and fraction 0.25, x
    // becomes 25, the width 5 and u0 0.75.
    switch (direction)
    {
    case 0:    // leftwards from the right edge
        rect.m_x += rect.m_width * (1.0f - fraction);
        rect.m_width *= fraction;
        uv.m_u0 = uv.m_u1 - (uv.m_u1 - uv.m_u0) * fraction;
        break;
    case 1:    // rightwards from the left edge
        rect.m_width *= fraction;
        uv.m_u1 = uv.m_u0 + (uv.m_u1 - uv.m_u0) * fraction;
        break;
    case 2:    // downwards from the top
        rect.m_height *= fraction;
        uv.m_v1 = uv.m_v0 + (uv.m_v1 - uv.m_v0) * fraction;
        break;
    default:    // upwards from the bottom
        rect.m_y += rect.m_height * (1.0f - fraction);
        rect.m_height *= fraction;
        uv.m_v0 = uv.m_v1 - (uv.m_v1 - uv.m_v0) * fraction;
        break;
    }
}

MenuListWidget* s_lists = nullptr;
}

// Picture.

void MenuPictureWidget::Draw(MenuDrawTarget& target, uint32_t textureGroup)
{
    // The group fills the high 16 bits and the picture number the low 16: group 2 and picture 5
    // give 0x20005.
    target.DrawPicture(textureGroup << 16 | Picture(), DrawRect(), MenuUv{}, DrawColour());
}

// Text.

void MenuTextWidget::FillRecordDefaults()
{
    DefaultAction(m_record, 20);
    DefaultAction(m_record, 52);
}

void MenuTextWidget::OnCreated()
{
    CopyRecordAction(m_formatQuery, m_record, 20);
    CopyRecordAction(m_textQuery, m_record, 52);
}

MenuTextDraw MenuTextWidget::BaseDraw() const
{
    MenuTextDraw text;
    text.m_box = DrawRect();
    text.m_colour = DrawColour();
    text.m_style = m_record[3];
    text.m_scaleX = ReadField<float>(m_record, 4);
    text.m_scaleY = ReadField<float>(m_record, 8);
    text.m_extra = ReadField<float>(m_record, 12) + AnimatorExtra();
    text.m_table = m_controller != nullptr ? m_controller->TextTable() : -1;
    text.m_textId = ReadField<uint16_t>(m_record, 0);
    return text;
}

void MenuTextWidget::Draw(MenuDrawTarget& target, uint32_t /*textureGroup*/)
{
    MenuTextDraw text = BaseDraw();
    GuiQueryChannel* const queries = Queries();
    if (queries != nullptr && !IsMenuNoAction(m_formatQuery))
    {
        const GuiQueryChannel::Quad arguments = queries->QueryQuad(m_formatQuery);
        // Here the first three values are the format arguments; the choice widget uses the first
        // as an index and the next three as arguments.
        std::copy(arguments.m_values, arguments.m_values + 3, text.m_arguments);
    }
    if (queries != nullptr && !IsMenuNoAction(m_textQuery))
    {
        const GuiQueryChannel::TextPair answer = queries->QueryPair(m_textQuery);
        // A text answer replaces the record's text and skips the marquee. The wide string wins
        // when both come back, and two nulls fall through to the record's text id.
        if (answer.m_wide != nullptr || answer.m_narrow != nullptr)
        {
            text.m_wide = answer.m_wide;
            text.m_narrow = answer.m_wide == nullptr ? answer.m_narrow : nullptr;
            target.DrawText(text);
            return;
        }
    }
    const int16_t marquee = ReadField<int16_t>(m_record, 16);
    if (marquee > 0 && target.MeasureText(text) >= text.m_box.m_width)
    {
        if (m_marquee[0] != 0)
        {
            text.m_wide = m_marquee;
            target.DrawText(text);
        }
        return;
    }
    target.DrawText(text);
}

void MenuTextWidget::ResetMarquee()
{
    m_countdown = kMarqueeCountdown;
    m_rotation = 0;
    m_armed = false;
    m_scroll = 0.0f;
    m_marquee[0] = 0;
}

void MenuTextWidget::ResetPosition(bool skip)
{
    MenuWidget::ResetPosition(skip);
    ResetMarquee();
}

void MenuTextWidget::SetOffset(float dx, float dy)
{
    // The scroll rides on the x offset, so a change that Tick makes to it takes effect at the next
    // SetOffset.
    MenuWidget::SetOffset(dx + m_scroll, dy);
}

void MenuTextWidget::Tick(int state)
{
    if (ReadField<int16_t>(m_record, 16) == 0 || m_controller == nullptr)
        return;
    MenuDrawTarget* const measure = m_controller->Measurer();
    if (measure == nullptr)
        return;
    MenuTextDraw text = BaseDraw();
    const char16_t* const full = measure->LookUpText(text.m_table, text.m_textId);
    const size_t length = full != nullptr ? std::char_traits<char16_t>::length(full) : 0;
    if (length == 0 || measure->MeasureText(text) < text.m_box.m_width)
    {
        m_marquee[0] = 0;
        return;
    }
    // Losing the focus puts the scroll back to its start, so the next focus waits the full
    // countdown again.
    if (state != EMenuWidgetState_Focused)
    {
        ResetMarquee();
        return;
    }
    // The shown text: the full one rotated, cut to what fits.
    const size_t shown = std::min<size_t>(length, kMarqueeChars);
    // ABCDE with a rotation of 2 reads CDEAB; the modulo wraps the text round to its start.
    for (size_t i = 0; i < shown; ++i)
        m_marquee[i] = full[(m_rotation + i) % length];
    m_marquee[shown] = 0;
    text.m_wide = m_marquee;
    size_t fits = shown;
    while (fits > 0 && measure->MeasureText(text, int(fits)) >= text.m_box.m_width)
        --fits;
    m_marquee[fits] = 0;

    if (m_countdown != 0)
    {
        --m_countdown;
        return;
    }
    // Later waits come from the record. With 2 there, ticks 1 to 15 count down, tick 16 only arms,
    // ticks 17 and 18 count down again and tick 19 makes the first step.
    m_countdown = ReadField<uint16_t>(m_record, 18);
    if (!m_armed)
    {
        m_armed = true;
        return;
    }
    m_scroll -= kMarqueeStep;
    MenuTextDraw first = text;
    const float firstWidth = fits > 0 ? measure->MeasureText(first, 1) : 0.0f;
    // A character that has scrolled out is rotated away and its width given back, so the text does
    // not jump. With a width of 0.009, the fourth step reaches -0.01, the rotation advances and
    // m_scroll becomes -0.001.
    if (-m_scroll >= firstWidth)
    {
        m_rotation = (m_rotation + 1) % uint32_t(length);
        m_scroll += firstWidth;
    }
}

// Movie frame.

void MenuMovieFrameWidget::Draw(MenuDrawTarget& target, uint32_t /*textureGroup*/)
{
    MenuBackgroundMovie* const movie = GetService<MenuBackgroundMovie>(EService_MenuBackgroundMovie);
    MenuMovieFrame frame;
    if (movie == nullptr || !movie->GetFrame(frame) || frame.m_textureWidth == 0 || frame.m_textureHeight == 0)
        return;
    // The video fills only a corner of its texture: 640 by 480 in 1024 by 512 gives 0.625 and
    // 0.9375.
    const MenuUv uv{0.0f, 0.0f, float(frame.m_videoWidth) / float(frame.m_textureWidth),
                    float(frame.m_videoHeight) / float(frame.m_textureHeight)};
    target.DrawMovie(frame, DrawRect(), uv);
}

// Bar.

void MenuBarWidget::FillRecordDefaults()
{
    m_record[1] = 1;
    DefaultAction(m_record, 4);
}

void MenuBarWidget::OnCreated()
{
    CopyRecordAction(m_query, m_record, 4);
}

void MenuBarWidget::Draw(MenuDrawTarget& target, uint32_t textureGroup)
{
    float value = 0.0f;
    GuiQueryChannel* const queries = Queries();
    if (queries != nullptr && !IsMenuNoAction(m_query))
        value = queries->QueryFloatPair(m_query).m_first;
    // NaN is tested first because std::clamp would not remove it.
    value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 100.0f);

    const uint32_t direction = std::min<uint32_t>(m_record[0], 3);
    const uint32_t cells = std::max<uint32_t>(m_record[1], 1);
    const uint32_t picture = textureGroup << 16 | ReadField<uint16_t>(m_record, 36);
    const MenuRect rect = DrawRect();
    const MenuColour foreground = Animator() != nullptr ? Animator()->Colour() : m_header.m_colour;
    MenuColour background = m_header.m_colour;
    // The backing keeps the header's colour and scales its alpha by record byte 3, where 255 is
    // full; the foreground takes the animator's colour.
    background.m_a = m_header.m_colour.m_a * (float(m_record[3]) / 255.0f) * (Animator() ? Animator()->Alpha() : 1.0f);

    float gap = 0.0f;
    if (m_controller != nullptr)
    {
        const float design = direction < 2 ? m_controller->GetWidth() : m_controller->GetHeight();
        gap = design > 0.0f ? float(m_record[2]) / design : 0.0f;
    }
    // The percentage is spread over the cells: 45 over 4 cells gives 1.8, so cell 0 is full, cell
    // 1 is 0.8 full and the rest are empty.
    const float filled = value * float(cells) / 100.0f;
    for (uint32_t i = 0; i < cells; ++i)
    {
        // The widget's rectangle is the first cell, not the whole bar; later cells step away from
        // it.
        MenuRect cell = rect;
        const float step = float(i);
        switch (direction)
        {
        case 0: cell.m_x -= step * (rect.m_width + gap); break;
        case 1: cell.m_x += step * (rect.m_width + gap); break;
        case 2: cell.m_y += step * (rect.m_height + gap); break;
        default: cell.m_y -= step * (rect.m_height + gap); break;
        }
        if (m_record[3] != 0)
            target.DrawPicture(picture, cell, MenuUv{}, background);
        const float fraction = std::clamp(filled - step, 0.0f, 1.0f);
        if (fraction <= 0.0f)
            continue;
        MenuUv uv;
        CutCell(direction, fraction, cell, uv);
        target.DrawPicture(picture, cell, uv, foreground);
    }
}

// List.

MenuListWidget::~MenuListWidget()
{
    // Walking the links and not the nodes lets the head be removed like any other list. One that
    // never ran OnCreated is simply not found.
    for (MenuListWidget** link = &s_lists; *link != nullptr; link = &(*link)->m_nextInChain)
    {
        if (*link == this)
        {
            *link = m_nextInChain;
            break;
        }
    }
}

void MenuListWidget::OnCreated()
{
    // The name may use all 8 bytes of its field, so the ninth supplies the terminator.
    char name[9] = {};
    std::memcpy(name, m_record + 16, 8);
    m_hash = MenuNameHash(name);
    // Must run once per list, since a second push would make the chain loop.
    m_nextInChain = s_lists;
    s_lists = this;
}

bool MenuListWidget::MatchesName(const char* name) const
{
    return MenuNameHash(name) == m_hash;
}

MenuListWidget* MenuListWidget::Find(const char* name)
{
    for (MenuListWidget* list = s_lists; list != nullptr; list = list->m_nextInChain)
    {
        if (list->MatchesName(name))
            return list;
    }
    return nullptr;
}

bool MenuListWidget::AddItem(const char16_t* text)
{
    // A full list refuses before passing the item on, so the linked list gets nothing either.
    if (m_itemCount >= kMaxItems)
        return false;
    CopyWideStringN(m_items[m_itemCount++], text, kItemChars);
    if (m_linked != nullptr && m_linked != this)
        (void)m_linked->AddItem(text);
    return true;
}

void MenuListWidget::Draw(MenuDrawTarget& target, uint32_t /*textureGroup*/)
{
    const uint32_t rows = std::min<uint32_t>(m_itemCount, VisibleRows());
    // This also covers a record with no visible rows, ahead of the division and the modulo below.
    if (rows == 0)
        return;
    const MenuRect rect = DrawRect();
    // The height is shared by the visible rows, not by the items, so 3 items in a list of 10 rows
    // still get a tenth each.
    const float rowHeight = rect.m_height / float(VisibleRows());
    MenuTextDraw text;
    text.m_style = m_record[26];
    text.m_scaleX = ReadField<float>(m_record, 28);
    text.m_scaleY = ReadField<float>(m_record, 32);
    const MenuColour highlight{ReadField<float>(m_record, 0), ReadField<float>(m_record, 4), ReadField<float>(m_record, 8),
                               ReadField<float>(m_record, 12)};
    for (uint32_t row = 0; row < rows; ++row)
    {
        text.m_box = {rect.m_x, rect.m_y + rowHeight * float(row), rect.m_width, rowHeight};
        text.m_colour = row == m_row ? highlight : DrawColour();
        // m_first is the item on the top row; with 5 items and m_first at 3, row 2 shows item 0.
        text.m_wide = m_items[(m_first + row) % m_itemCount];
        target.DrawText(text);
    }
}

void MenuListWidget::CaptureInput(int action)
{
    if (m_linked != nullptr && m_linked != this)
        m_linked->CaptureInput(action);
    const int rows = int(VisibleRows());
    const int items = int(m_itemCount);
    if (rows == 0 || items == 0)
        return;
    switch (action)
    {
    case EMenuAction_Up:
        // The highlight climbs to the top row before the window scrolls: from row 1 with m_first
        // 2, two presses give row 0 and then m_first 1.
        if (m_row > 0)
            --m_row;
        else if (m_first > 0)
            --m_first;
        break;
    case EMenuAction_Down:
        if (items > rows)
        {
            if (int(m_row) < rows - 1)
                ++m_row;
            else if (int(m_first) < rows - 2)
                ++m_first;
        }
        else if (int(m_row) < items - 1)
            ++m_row;
        break;
    case EMenuAction_Select:
        if (m_callback != nullptr)
            m_callback(m_context, int(m_row));
        break;
    default: break;
    }
}

// Two-state icon.

void MenuIconWidget::FillRecordDefaults()
{
    DefaultAction(m_record, 20);
}

void MenuIconWidget::OnCreated()
{
    CopyRecordAction(m_query, m_record, 20);
}

void MenuIconWidget::Draw(MenuDrawTarget& target, uint32_t textureGroup)
{
    int32_t state = 0;
    GuiQueryChannel* const queries = Queries();
    if (queries != nullptr && !IsMenuNoAction(m_query))
        state = queries->QueryQuad(m_query).m_values[0];
    if (state != 0)
    {
        target.DrawPicture(textureGroup << 16 | ReadField<uint16_t>(m_record, 16), DrawRect(), MenuUv{}, DrawColour());
        return;
    }
    // The off state has its own colour in the record and takes only the alpha from the animator.
    MenuColour off{ReadField<float>(m_record, 0), ReadField<float>(m_record, 4), ReadField<float>(m_record, 8),
                   ReadField<float>(m_record, 12)};
    if (Animator() != nullptr)
        off.m_a *= Animator()->Alpha();
    target.DrawPicture(textureGroup << 16 | ReadField<uint16_t>(m_record, 18), DrawRect(), MenuUv{}, off);
}

// Text choice.

void MenuChoiceWidget::FillRecordDefaults()
{
    DefaultAction(m_record, 40);
    DefaultAction(m_record, 72);
}

void MenuChoiceWidget::OnCreated()
{
    CopyRecordAction(m_query, m_record, 40);
}

void MenuChoiceWidget::Draw(MenuDrawTarget& target, uint32_t /*textureGroup*/)
{
    GuiQueryChannel::Quad answer;
    GuiQueryChannel* const queries = Queries();
    if (queries != nullptr && !IsMenuNoAction(m_query))
        answer = queries->QueryQuad(m_query);
    const int32_t index = answer.m_values[0];
    // An index outside the 12 ids draws nothing, and the check keeps the read below inside the id
    // table.
    if (index < 0 || index >= int32_t(kChoices))
        return;
    MenuTextDraw text;
    text.m_box = DrawRect();
    text.m_colour = DrawColour();
    text.m_style = m_record[25];
    text.m_scaleX = ReadField<float>(m_record, 28);
    text.m_scaleY = ReadField<float>(m_record, 32);
    text.m_extra = ReadField<float>(m_record, 36) + AnimatorExtra();
    text.m_table = m_controller != nullptr ? m_controller->TextTable() : -1;
    // The ids take 16 bits each from offset 0, so index 3 reads offset 6.
    text.m_textId = ReadField<uint16_t>(m_record, uint32_t(index) * 2);
    std::copy(answer.m_values + 1, answer.m_values + 4, text.m_arguments);
    target.DrawText(text);
}
