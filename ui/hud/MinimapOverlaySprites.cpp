/*
 * Copies an overlay item's placement, colour and texture into a MinimapSprite, so the map can draw
 * it without the item; a null set or an unknown id gives a default sprite.
 */
#include "ui/hud/MinimapSprite.h"

#include "ui/hud/OverlayItem.h"
#include "ui/hud/OverlaySet.h"

MinimapSprite ReadOverlaySprite(OverlaySet* set, int32_t id, bool rotatedToo, bool hide)
{
    MinimapSprite sprite;
    if (set == nullptr)
        return sprite;
    OverlayItem* item = set->FindSprite(id);
    if (item == nullptr && rotatedToo)
        item = set->FindRotatedSprite(id);
    if (item == nullptr)
        return sprite;
    if (hide)
        item->m_visible = false;
    sprite.m_present = true;
    sprite.m_x = item->m_x;
    sprite.m_y = item->m_y;
    sprite.m_width = item->m_width;
    sprite.m_height = item->m_height;
    sprite.m_pixelWidth = item->m_pixelWidth;
    sprite.m_pixelHeight = item->m_pixelHeight;
    for (int i = 0; i < 4; ++i)
    {
        sprite.m_uv[i] = item->m_uv[i];
        sprite.m_colour[i] = item->m_colour[i];
    }
    // The group's alpha is folded in once here, so later changes to it do not reach the copy.
    sprite.m_colour[3] *= set->GetGroupAlpha(item->m_group);
    sprite.m_texture = item->TextureHandle();
    return sprite;
}
