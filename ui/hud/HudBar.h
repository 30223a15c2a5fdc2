#pragma once

#include <cstdint>

class EntityInstance;
class HudScreen;
class OverlaySet;
struct OverlayItem;

/// A mission bar: a sprite whose width shows a fraction, with a label, optionally following a
/// mission entity (a vehicle's condition, a character's health, or a point shown on the map).
class HudBar
{
public:
    HudBar(OverlaySet& set, int32_t spriteId, int32_t labelId);

    /// Percent, clamped to [0, 100].
    void SetValues(float percent);
    void Attach(EntityInstance* entity);
    void Detach() { m_entity = nullptr; }
    /// Follows the bound entity; a point is shown on the map when the HUD screen exists.
    void UpdateFromEntity(HudScreen* screen);

    bool IsAttached() const;
    float GetFraction() const { return m_fraction; }
    OverlayItem* GetSprite() const { return m_sprite; }

private:
    void ApplyWidth();
    void SubmitPoint(HudScreen& screen, EntityInstance& point);

    OverlayItem* m_sprite = nullptr;
    OverlayItem* m_label = nullptr;
    EntityInstance* m_entity = nullptr;
    float m_fraction = 0.0f;
    float m_fullWidth = 0.0f;
    char16_t m_labelText[64] = {};   ///< the label as the map page shows it
};
