#pragma once

#include <cstdint>

class EntityInstance;
class OverlaySet;
struct OverlayItem;

/// The mission's numeric read-out (text item 66): a value with two decimals, or the distance
/// between two mission entities.
class HudNumericDisplay
{
public:
    static constexpr int32_t kTextId = 66;

    explicit HudNumericDisplay(OverlaySet& set);

    /// Shows |value / 100|.
    void SetValue(float value);
    void Attach(EntityInstance* a, EntityInstance* b);
    void Detach();
    /// Shows the distance between the two entities while both are bound.
    void Update();

    bool IsAttached() const;
    float GetValue() const { return m_value; }

private:
    void Show();

    OverlayItem* m_text = nullptr;
    EntityInstance* m_entityA = nullptr;
    EntityInstance* m_entityB = nullptr;
    float m_value = 0.0f;
};
