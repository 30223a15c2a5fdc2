#pragma once

#include <cstdint>

class OverlaySet;
struct OverlayItem;

/// One of eight icons shown at a time: the weapon icon, chosen by the weapon type.
class HudIconSelector
{
public:
    static constexpr int32_t kItemCount = 8;
    static constexpr int32_t kHighestType = 14;

    HudIconSelector(OverlaySet& set, const int32_t (&ids)[kItemCount]);

    /// Chooses the icon of a weapon type; types above 14 are ignored.
    void SelectType(int32_t type);
    /// Hides the icon shown and shows the chosen one when they differ.
    void Refresh();

    int32_t GetSelected() const { return m_selected; }
    int32_t GetShown() const { return m_shown; }
    /// The icon of a weapon type (0 for the types that have none of their own).
    static int32_t IconOfType(int32_t type);

private:
    OverlayItem* m_items[kItemCount] = {};
    int32_t m_selected = 0;
    int32_t m_shown = -1;
};
