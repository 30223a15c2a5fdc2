/*
 * Maps a weapon type to one of eight icons and swaps their visibility. SelectType records the
 * choice; Refresh applies it.
 */
#include "ui/hud/HudIconSelector.h"

#include "ui/hud/OverlaySet.h"

HudIconSelector::HudIconSelector(OverlaySet& set, const int32_t (&ids)[kItemCount])
{
    for (int32_t i = 0; i < kItemCount; ++i)
        m_items[i] = set.FindItem(ids[i]);
}

int32_t HudIconSelector::IconOfType(int32_t type)
{
    // The two eras' weapons of one kind share an icon: 1-6 and 8-13 pair up, 14 has its own.
    if (type >= 1 && type <= 6)
        return type;
    // Type 9 gives icon 2, the same as type 2.
    if (type >= 8 && type <= 13)
        return type - 7;
    if (type == 14)
        return 7;
    return 0;
}

void HudIconSelector::SelectType(int32_t type)
{
    if (type > kHighestType)
        return;
    m_selected = IconOfType(type);
}

void HudIconSelector::Refresh()
{
    if (m_selected == m_shown)
        return;
    // m_shown is -1 until the first Refresh, when there is nothing to hide.
    if (m_shown >= 0 && m_items[m_shown] != nullptr)
        m_items[m_shown]->m_visible = false;
    if (m_items[m_selected] != nullptr)
        m_items[m_selected]->m_visible = true;
    m_shown = m_selected;
}
