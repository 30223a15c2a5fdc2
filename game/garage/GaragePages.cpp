/*
 * Turns the names of garage menu events and queries into replies for the menu. OnAction and
 * OnQuery strip a page prefix and hand the rest to that page's method, which looks the name up in
 * a table or compares it with fixed words. Actions open a screen, change the editor's paint state
 * or place a purchase with the shop, which waits there until it is confirmed. Queries read the
 * editor or the ammunition and answer a number or a widget state. A name no page knows gives a
 * reply with m_handled false.
 */
#include "game/garage/GaragePages.h"

#include "game/garage/GarageAmmunition.h"
#include "game/garage/GarageEditor.h"
#include "game/garage/GarageShop.h"
#include "vehicles/bodies/VehicleBody.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{
/// One buyable item of a page: its event name, the upgrade it is, its purchase and its tick query.
struct PageItem
{
    const char* m_name;
    const char* m_tick;
    int32_t m_group;
    uint32_t m_bit;
    int32_t m_type;
    int32_t m_item;
    int32_t m_priceIndex;
};

// The type and item columns go to GarageShop::RequestPurchase as they stand, so they must agree
// with its EPurchase values and its item-to-bit functions. For example, "eng_stage2" asks for type
// 1, item 2 at price index 9, which the shop lists at 500.
constexpr PageItem kPerformanceItems[] = {
    {"sus_springs", "sus_tick_springs", 240, GarageEditor::kSprings, 2, 0, 12},
    {"sus_dampers", "sus_tick_dampers", 240, GarageEditor::kDampers, 2, 3, 13},
    {"sus_rideheight", "sus_tick_rideh", 240, GarageEditor::kRideHeight, 2, 4, 14},
    {"sus_brakes", "sus_tick_brakes", 240, GarageEditor::kBrakes, 2, 5, 15},
    {"eng_stage1", "eng_t1", 240, GarageEditor::kStage1, 1, 1, 8},
    {"eng_stage2", "eng_t2", 240, GarageEditor::kStage2, 1, 2, 9},
    {"eng_stage3", "eng_t3", 240, GarageEditor::kStage3, 1, 3, 10},
    {"eng_nitro", "eng_tnitro", 240, GarageEditor::kNitroKit, 1, 0, 11},
};

constexpr PageItem kAccessoryItems[] = {
    {"bulletprooftyres", "tick_prooftyres", 243, GarageEditor::kProofTyres, 3, 1, 7},
    {"bulletproofglass", "tick_proofglass", 243, GarageEditor::kProofGlass, 3, 2, 5},
    {"tintedglass", "tick_tintedglass", 243, GarageEditor::kTintedGlass, 3, 3, 6},
};

constexpr const char* kRefills[3] = {"nit_small", "nit_med", "nit_large"};
// Price index of the smallest refill; the size is added to it, so "nit_large" (size 2) uses index
// 18.
constexpr int32_t kRefillPriceIndex = 16;
constexpr int32_t kPaintBasePrice = 3;
constexpr int32_t kPaintPartPrice = 4;

/// The paint-mask bit of a part id; 0 for a part the mask does not name.
uint32_t PaintMaskBit(int32_t part)
{
    switch (part)
    {
    case 0:
        return 1;
    case 4:
        return 32;
    case 35:
        return 256;
    case 36:
        return 512;
    default:
        // With no bit, PaintQuery's mask test can't succeed, so the part's widget is answered as
        // disabled.
        return 0;
    }
}

/// The text index of the part being painted: 0 base, 4 bonnet, 5 front, 1 rear, 6 any other.
int32_t PartTextIndex(int32_t part)
{
    switch (part)
    {
    case 0:
        return 0;
    case 4:
        return 4;
    case 35:
        return 5;
    case 36:
    case 124:
        return 1;
    default:
        return 6;
    }
}

bool Is(const char* name, const char* text)
{
    // Case is ignored, so "ENTER" and "enter" are the same event.
    return strcasecmp(name, text) == 0;
}

/// The name after the prefix, or null when it does not begin with it.
const char* After(const char* name, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    // After("pp_eng_stage1", "pp_") gives "eng_stage1"; a name that is only the prefix gives an
    // empty string, not null.
    return strncasecmp(name, prefix, length) == 0 ? name + length : nullptr;
}

GaragePageReply Opened(const char* screen)
{
    GaragePageReply reply;
    reply.m_handled = true;
    // The screen may be null, as ScreenOf returns for some outcomes; the reply then counts as
    // handled but opens nothing.
    reply.m_screen = screen;
    return reply;
}

GaragePageReply Answer(GaragePageReply::EAnswer kind, int32_t value)
{
    GaragePageReply reply;
    reply.m_handled = true;
    reply.m_answer = kind;
    reply.m_value = value;
    return reply;
}

GaragePageReply StateOf(bool enabled)
{
    return Answer(GaragePageReply::EAnswer_State, enabled ? GaragePageReply::kEnabled : GaragePageReply::kDisabled);
}

bool IsDamaged(const GarageEditor& editor)
{
    VehicleBody* const vehicle = editor.GetVehicle();
    // Without a vehicle there is nothing damaged, so the paint page may open.
    return vehicle != nullptr && vehicle->GetDamage() > 0.0f;
}
} // namespace

GaragePageReply GaragePages::Buy(int32_t type, int32_t item, int32_t priceIndex)
{
    // This only records the purchase and picks the screen; money is taken later, in
    // ConfirmPurchase.
    return Opened(GarageShop::ScreenOf(m_shop.RequestPurchase(type, item, priceIndex)));
}

GaragePageReply GaragePages::OnAction(const char* name, const char* argument)
{
    if (name == nullptr)
        return {};
    // The first matching prefix decides: a name its page doesn't know comes back unhandled and is
    // not tried on the other pages.
    if (const char* rest = After(name, "pp_"))
        return PerformanceAction(rest);
    if (const char* rest = After(name, "acc_"))
        return AccessoryAction(rest);
    if (const char* rest = After(name, "tint_"))
        return PaintAction(rest, argument);
    if (const char* rest = After(name, "custom_"))
        return ColourAction(rest, argument);
    if (const char* rest = After(name, "ammo_"))
        return AmmunitionAction(rest);
    return {};
}

GaragePageReply GaragePages::OnQuery(const char* name, const char* /*argument*/)
{
    if (name == nullptr)
        return {};
    if (const char* rest = After(name, "pp_"))
        return PerformanceQuery(rest);
    if (const char* rest = After(name, "acc_"))
        return AccessoryQuery(rest);
    if (const char* rest = After(name, "tint_"))
        return PaintQuery(rest);
    // There is no "custom_" branch as in OnAction, so the colour page's names go unhandled as
    // queries.
    if (const char* rest = After(name, "ammo_"))
        return AmmunitionQuery(rest);
    return {};
}

GaragePageReply GaragePages::PerformanceAction(const char* name)
{
    if (Is(name, "enter"))
        return Opened("Perform");
    if (Is(name, "sus_enter"))
        return Opened("P_Suspe");
    if (Is(name, "eng_enter"))
    {
        // This runs before the page opens, because RequestPurchase asks the editor about the
        // engine order when a stage is bought.
        m_editor.DecideEngineOrder();
        return Opened("P_Engin");
    }
    if (Is(name, "nit_enter"))
        return Opened("P_Nitro");
    for (const PageItem& item : kPerformanceItems)
    {
        if (Is(name, item.m_name))
            return Buy(item.m_type, item.m_item, item.m_priceIndex);
    }
    for (int32_t size = 0; size < 3; ++size)
    {
        // The loop index serves as both the purchased item and the price offset: "nit_med" is item
        // 1 at price index 17.
        if (Is(name, kRefills[size]))
            return Buy(GarageShop::EPurchase_NitroRefill, size, kRefillPriceIndex + size);
    }
    return {};
}

GaragePageReply GaragePages::PerformanceQuery(const char* name)
{
    for (const PageItem& item : kPerformanceItems)
    {
        // Upgrade state 3 sets the tick and state 1 enables the widget. An item in state 3 is
        // therefore ticked and disabled, and one in any other state is neither ticked nor enabled.
        if (Is(name, item.m_tick))
            return Answer(GaragePageReply::EAnswer_Int,
                          m_editor.GetUpgradeState(item.m_group, item.m_bit) == 3 ? 1 : 0);
        if (Is(name, item.m_name))
            return StateOf(m_editor.GetUpgradeState(item.m_group, item.m_bit) == 1);
    }
    for (int32_t size = 0; size < 3; ++size)
    {
        if (Is(name, kRefills[size]))
            return StateOf(m_editor.CanBuyNitro(size));
    }
    return {};
}

GaragePageReply GaragePages::AccessoryAction(const char* name)
{
    if (Is(name, "enter"))
        return Opened("Accesso");
    for (const PageItem& item : kAccessoryItems)
    {
        if (Is(name, item.m_name))
            return Buy(item.m_type, item.m_item, item.m_priceIndex);
    }
    return {};
}

GaragePageReply GaragePages::AccessoryQuery(const char* name)
{
    for (const PageItem& item : kAccessoryItems)
    {
        if (Is(name, item.m_tick))
            return Answer(GaragePageReply::EAnswer_Int,
                          m_editor.GetUpgradeState(item.m_group, item.m_bit) == 3 ? 1 : 0);
        if (Is(name, item.m_name))
            return StateOf(m_editor.GetUpgradeState(item.m_group, item.m_bit) == 1);
    }
    return {};
}

GaragePageReply GaragePages::PaintAction(const char* name, const char* argument)
{
    // The damage check here spares the player picking a colour that RequestPurchase would refuse
    // anyway.
    if (Is(name, "enter"))
        return Opened(IsDamaged(m_editor) ? "Damaged" : "PS_Resp");
    if (Is(name, "accept"))
    {
        // The part comes from the editor, not the event, so the purchase follows the editor's
        // current paint part. The base part uses price index 3 (40 in the list), any other part
        // index 4 (20).
        const int32_t part = m_editor.GetPaintPart();
        return Buy(GarageShop::EPurchase_Paint, part,
                   part == GarageEditor::kPartBase ? kPaintBasePrice : kPaintPartPrice);
    }
    if (Is(name, "restore_colour"))
    {
        m_editor.RestoreColour();
        GaragePageReply reply;
        reply.m_handled = true;
        return reply;
    }
    // Part names are tried before colour text, because whatever is left after this is taken as a
    // colour and reported as handled.
    const int32_t part = GarageEditor::PartIdFromName(name);
    if (part != GarageEditor::kPartNone)
    {
        m_editor.SelectPaintPart(part);
        return Opened("PS_Colo");
    }
    // Both parses work on one array that starts as the current colour, scaled from 0-255 to 0-1; a
    // channel of 51 starts as 0.2.
    float colour[3] = {float(m_editor.GetColourChannel(0)) / 255.0f, float(m_editor.GetColourChannel(1)) / 255.0f,
                       float(m_editor.GetColourChannel(2)) / 255.0f};
    // A posted "r=… g=… b=…" reaches here split at its first blank: the rest is the argument.
    GarageEditor::ParseColour(name, colour);
    GarageEditor::ParseColour(argument, colour);
    m_editor.SetColour(colour);
    GaragePageReply reply;
    reply.m_handled = true;
    return reply;
}

GaragePageReply GaragePages::PaintQuery(const char* name)
{
    if (Is(name, "enter"))
        return StateOf(m_editor.CanPaint());
    if (Is(name, "val_parts"))
        return Answer(GaragePageReply::EAnswer_Int, PartTextIndex(m_editor.GetPaintPart()));
    const int32_t part = GarageEditor::PartIdFromName(name);
    if (part == GarageEditor::kPartNone)
        return {};
    // Without a model block the mask is 0 and every part is answered as disabled. With a mask of
    // 33 (1 + 32), parts 0 and 4 are enabled and the others are not.
    const HandlingBlock* const model = m_editor.GetModelBlock();
    const uint32_t mask = model != nullptr ? model->GetWord(GarageEditor::kGroupPaint) : 0;
    return StateOf((mask & PaintMaskBit(part)) != 0);
}

GaragePageReply GaragePages::ColourAction(const char* name, const char* argument)
{
    GaragePageReply reply;
    reply.m_handled = true;
    if (Is(name, "enter") || Is(name, "exit"))
    {
        // Either name sets the flag outright, so a repeated enter or exit does no harm.
        m_colourPageOpen = Is(name, "enter");
        return reply;
    }
    const char* const channels[3] = {"red_", "green_", "blue_"};
    for (int channel = 0; channel < 3; ++channel)
    {
        const char* const direction = After(name, channels[channel]);
        // A channel prefix with another ending, such as "red_x", matches no later channel either
        // and ends as unhandled.
        if (direction == nullptr || !(Is(direction, "inc") || Is(direction, "dec")))
            continue;
        // strtol gives 0 for text without a leading number, so such an argument steps by nothing.
        const long step = argument != nullptr ? std::strtol(argument, nullptr, 10) : 0;
        // The size is limited to 0-255 before the sign is applied, so only the name sets the
        // direction: "red_dec" with "300" steps by -255, and with "-20" by 0.
        const int32_t bounded = int32_t(step < 0 ? 0 : step > 255 ? 255 : step);
        m_editor.StepColour(channel, Is(direction, "inc") ? bounded : -bounded);
        return reply;
    }
    return {};
}

GaragePageReply GaragePages::AmmunitionAction(const char* name)
{
    if (Is(name, "enter"))
        return Opened("BuyAmmo");
    const int32_t item = GarageAmmunition::FindItem(name);
    if (item < 0)
        return {};
    // An item that is not sold here, or whose weapon is not held, is still a known name: the reply
    // is handled, but no screen opens and no purchase is placed.
    if (!GarageAmmunition::IsSold(item, m_shop.IsNowGarage()) || !GarageAmmunition::HasWeapon(item))
    {
        GaragePageReply reply;
        reply.m_handled = true;
        return reply;
    }
    // Room is checked before the request, since ConfirmPurchase goes straight to AddClip.
    if (!GarageAmmunition::HasRoomForClip(item))
        return Opened("MaxAmmo");
    return Buy(GarageShop::EPurchase_Ammunition, item, GarageAmmunition::kItems[item].m_priceIndex);
}

GaragePageReply GaragePages::AmmunitionQuery(const char* name)
{
    if (Is(name, "enter"))
        return StateOf(GarageAmmunition::HoldsAnySold(m_shop.IsNowGarage()));
    // With "val_" in front the answer is the ammunition count; the bare item name asks whether the
    // weapon is held. FindItem's negative result leaves either form unhandled.
    if (const char* weapon = After(name, "val_"))
    {
        const int32_t item = GarageAmmunition::FindItem(weapon);
        return item >= 0 ? Answer(GaragePageReply::EAnswer_Int, GarageAmmunition::GetAmmo(item)) : GaragePageReply{};
    }
    const int32_t item = GarageAmmunition::FindItem(name);
    return item >= 0 ? StateOf(GarageAmmunition::HasWeapon(item)) : GaragePageReply{};
}
