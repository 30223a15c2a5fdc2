/*
 * Holds what the widget kinds share: reading their layout data, tracking position and applying
 * animation when drawn. Create fills the header, lets the kind read its own record through virtual
 * hooks, then makes an animator if an index asks for one. The animator is given the addresses of
 * m_x and m_y, while DrawRect and DrawColour apply its scale, offset and alpha without changing
 * the stored header.
 */
#include "ui/MenuWidget.h"

#include <cstring>

void MenuEvent::SetAction(const char* action)
{
    std::memset(m_action, 0, sizeof(m_action));
    // At most 32 bytes are copied into the cleared 33, so the action stays terminated even when
    // the source is not.
    std::memcpy(m_action, action, strnlen(action, kMenuActionBytes));
}

bool MenuWidget::Create(MenuLayoutCursor& cursor, const MenuSizeTable& sizes, MenuPageController* controller)
{
    m_controller = controller;
    uint8_t header[kWidgetHeaderBytes] = {};
    // An older, shorter header keeps the defaults: no animations, scale 1.
    const MenuWidgetHeader defaults;
    // These fields have defaults other than zero, so they are put in place before the file's bytes
    // overwrite the part the header covers.
    std::memcpy(header + 32, &defaults.m_scale, 4);
    std::memcpy(header + 36, &defaults.m_intro, 2);
    std::memcpy(header + 38, &defaults.m_loop, 2);
    std::memcpy(header + 40, &defaults.m_outro, 2);
    if (!cursor.ReadClamped(header, sizes.WidgetHeader(), sizeof(header)))
        return false;
    m_header.m_x = ReadField<float>(header, 0);
    m_header.m_y = ReadField<float>(header, 4);
    m_header.m_width = ReadField<float>(header, 8);
    m_header.m_height = ReadField<float>(header, 12);
    m_header.m_colour = {ReadField<float>(header, 16), ReadField<float>(header, 20), ReadField<float>(header, 24),
                         ReadField<float>(header, 28)};
    m_header.m_scale = ReadField<float>(header, 32);
    m_header.m_intro = ReadField<int16_t>(header, 36);
    m_header.m_loop = ReadField<int16_t>(header, 38);
    m_header.m_outro = ReadField<int16_t>(header, 40);
    // These two kinds have no record read here; a group also skips the OnCreated call below.
    if (Kind() != EMenuWidgetKind_Group && Kind() != EMenuWidgetKind_MovieFrame)
    {
        FillRecordDefaults();
        if (!cursor.ReadClamped(RecordBytes(), sizes.KindRecord(Kind()), RecordCapacity()))
            return false;
    }
    m_x = m_layoutX = m_header.m_x;
    m_y = m_layoutY = m_header.m_y;
    if (Kind() != EMenuWidgetKind_Group)
        OnCreated();
    EnsureAnimator();
    return true;
}

void MenuWidget::EnsureAnimator()
{
    // One non-negative index is enough for an animator, and a second call does nothing.
    if (m_hasAnimator || (m_header.m_intro < 0 && m_header.m_loop < 0 && m_header.m_outro < 0))
        return;
    m_hasAnimator = true;
    m_animator.Initialise(m_header, &m_x, &m_y, m_controller);
}

void MenuWidget::InheritAnimations(int16_t intro, int16_t outro)
{
    // A negative index means nothing to inherit, so the widget keeps its own.
    if (intro >= 0)
        m_header.m_intro = intro;
    if (outro >= 0)
        m_header.m_outro = outro;
    if (m_hasAnimator)
    {
        // An animator that already exists was initialised from the old header, so it is handed the
        // new indexes.
        m_animator.SetIntro(m_header.m_intro);
        m_animator.SetOutro(m_header.m_outro);
    }
    else
        EnsureAnimator();
}

void MenuWidget::GetRect(float& x, float& y, float& width, float& height) const
{
    x = m_x, y = m_y, width = m_header.m_width, height = m_header.m_height;
}

void MenuWidget::ResetPosition(bool skip)
{
    m_x = m_layoutX;
    m_y = m_layoutY;
    if (m_hasAnimator)
        m_animator.Start(skip);
}

void MenuWidget::SetOffset(float dx, float dy)
{
    // The local position is added afresh to the group's offset, so repeated calls do not
    // accumulate.
    m_x = dx + m_localX;
    m_y = dy + m_localY;
}

void MenuWidget::BeginOutro()
{
    if (m_hasAnimator)
        m_animator.BeginOutro();
}

MenuRect MenuWidget::DrawRect() const
{
    MenuRect rect{m_x, m_y, m_header.m_width, m_header.m_height};
    if (!m_hasAnimator)
        return rect;
    const float scale = m_animator.Scale();
    // The centre is taken before scaling so that it stays put: x 100, width 200 and scale 0.5 give
    // centre 200, width 100 and x 150, before the animator's offset.
    const float cx = rect.m_x + rect.m_width * 0.5f;
    const float cy = rect.m_y + rect.m_height * 0.5f;
    rect.m_width *= scale;
    rect.m_height *= scale;
    rect.m_x = cx - rect.m_width * 0.5f + m_animator.OffsetX();
    rect.m_y = cy - rect.m_height * 0.5f + m_animator.OffsetY();
    return rect;
}

MenuColour MenuWidget::DrawColour() const
{
    MenuColour colour = m_header.m_colour;
    if (m_hasAnimator)
        colour.m_a *= m_animator.Alpha();
    return colour;
}
