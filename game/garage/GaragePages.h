#pragma once

#include <cstdint>

class GarageEditor;
class GarageShop;

/// What a garage page asks of the garage's menu after an event or a query.
struct GaragePageReply
{
    enum EAnswer : uint8_t
    {
        EAnswer_None = 0,
        EAnswer_Int = 1,   ///< an integer answer (a tick 0/1, a text index)
        EAnswer_State = 2, ///< a widget state: 0 enabled, 2 disabled
    };
    static constexpr int32_t kEnabled = 0;
    static constexpr int32_t kDisabled = 2;

    /// The page knew the name.
    bool m_handled = false;
    /// A screen to open, or null.
    const char* m_screen = nullptr;
    EAnswer m_answer = EAnswer_None;
    int32_t m_value = 0;
};

/// The performance, accessories, paint and ammunition pages of the garage: their events
/// (names after "ve_") open screens and ask the shop to buy; their queries (names after
/// "ve_stat_") answer ticks and widget states.
class GaragePages
{
public:
    GaragePages(GarageEditor& editor, GarageShop& shop) : m_editor(editor), m_shop(shop) {}

    GaragePageReply OnAction(const char* name, const char* argument);
    GaragePageReply OnQuery(const char* name, const char* argument);
    /// The colour page is open (between "custom_enter" and "custom_exit").
    bool IsColourPageOpen() const { return m_colourPageOpen; }

private:
    GaragePageReply Buy(int32_t type, int32_t item, int32_t priceIndex);
    GaragePageReply PerformanceAction(const char* name);
    GaragePageReply AccessoryAction(const char* name);
    GaragePageReply PaintAction(const char* name, const char* argument);
    GaragePageReply ColourAction(const char* name, const char* argument);
    GaragePageReply PerformanceQuery(const char* name);
    GaragePageReply AccessoryQuery(const char* name);
    GaragePageReply PaintQuery(const char* name);
    GaragePageReply AmmunitionAction(const char* name);
    GaragePageReply AmmunitionQuery(const char* name);

    GarageEditor& m_editor;
    GarageShop& m_shop;
    bool m_colourPageOpen = false;
};
