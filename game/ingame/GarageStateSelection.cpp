// The garage state's vehicle selection (the stored vehicles by category) and bodywork (the custom bodies).
#include "game/ingame/GarageState.h"

#include "core/registry/ServiceRegistry.h"
#include "game/garage/GarageCategories.h"
#include "game/garage/GarageData.h"
#include "game/garage/GarageEditor.h"
#include "game/ingame/GarageStateSupport.h"
#include "game/session/PlayServices.h"
#include "ui/MenuManager.h"
#include "vehicles/VehicleModelTable.h"
#include "vehicles/bodies/VehicleBody.h"

#include <cstring>

using namespace GarageStateSupport;

namespace
{
/// The models of each vehicle category (the lists are the garage's, by category byte).
constexpr const auto& kCategoryLists = GarageCategories::kLists;

/// The category pages by name; the index is the model table's category byte.
constexpr const char* kCategoryNames[GarageState::kCategoryCount] = {"commercial", "utility", "muscle",     "4doors",
                                                                     "2doors",     "sports",  "motorbikes", "race"};
} // namespace

// ---- Vehicle selection -------------------------------------------------------------------------

void GarageState::Select(uint32_t modelWord)
{
    // Each new selection restarts the preview delay. While it is above zero the "accept" actions
    // and the category names are ignored, so a vehicle or body cannot be confirmed immediately
    // after it was picked.
    m_selection = modelWord;
    m_previewDelay = kPreviewDelay;
}

// Moves to the next entry of the open category whose model is stored in the garage, in the
// direction given (1 or -1). The loop makes at most kCategoryEntries steps, so the last one tests
// the starting entry again: a lone stored vehicle is simply selected anew and the result is true.
// When nothing is stored, the entry and the selection stay as they were and the result is false.
bool GarageState::StepCategory(int direction)
{
    // No category has been opened yet, and a negative number must not index the lists.
    if (m_category < 0)
        return false;
    const GarageSlots slots = GarageData::GetSlots();
    int entry = m_categoryEntry;
    for (int step = 0; step < kCategoryEntries; ++step)
    {
        // Adding kCategoryEntries before the remainder keeps a backward step from going negative:
        // from entry 0 with direction -1 the result is kCategoryEntries - 1.
        entry = (entry + direction + kCategoryEntries) % kCategoryEntries;
        const int16_t model = kCategoryLists[m_category][entry];
        // A negative list entry holds no model. It has to be sorted out before the cast, which
        // would turn it into a huge model id.
        const int slot = model >= 0 ? GarageEditor::Get().FindStoredSlot(uint32_t(model)) : GarageEditor::kNoSlot;
        if (slot != GarageEditor::kNoSlot)
        {
            m_categoryEntry = entry;
            // The selection takes the slot's own model word rather than the bare id from the list,
            // so the body variant stored with the vehicle comes along.
            Select(slots.GetModelWord(slot));
            return true;
        }
    }
    return false;
}

// Handles the selection menu's events by name. Names outside the fixed ones are compared with the
// category names, and a name that matches none of them has no effect.
void GarageState::SelectionAction(const char* name)
{
    GarageEditor& editor = GarageEditor::Get();
    if (Is(name, "start"))
        OpenScreen(editor.IsAnyStored() ? "VehSel" : "NoCar");
    else if (Is(name, "entry"))
    {
        // Three cases: no vehicle at all opens "NoEntry", a different model selected goes back to
        // the entry vehicle, and the entry vehicle already selected opens "Already", except in the
        // tutorial, where nothing happens. Only model ids are compared, so a different body
        // variant alone does not count as another vehicle.
        if (editor.GetPreviewVehicle() == nullptr && editor.GetVehicle() == nullptr)
            OpenScreen("NoEntry");
        else if (GarageSlots::ModelId(m_selection) != GarageSlots::ModelId(editor.GetEntryModelWord()))
            Select(editor.GetEntryModelWord());
        else if (!IsTutorial())
            OpenScreen("Already");
    }
    else if (Is(name, "next") || Is(name, "prev"))
        (void)StepCategory(Is(name, "next") ? 1 : -1);
    else if (Is(name, "accept"))
    {
        if (m_previewDelay <= 0.0f)
        {
            if (MenuManager* menus = GetMenus())
                (void)menus->SwitchToScreen("Main", kMenuId, 0);
        }
    }
    else if (Is(name, "restore"))
        Select(m_remembered);
    else
    {
        for (int category = 0; category < kCategoryCount; ++category)
        {
            if (!Is(name, kCategoryNames[category]))
                continue;
            // Returns instead of continuing: the name has been recognised, but the category may
            // not open until the last preview has settled.
            if (m_previewDelay > 0.0f)
                return;
            // Must be saved before StepCategory replaces the selection; "restore" selects this
            // word again.
            m_remembered = m_selection;
            OpenScreen("vCat");
            m_category = category;
            // Starting on the last entry makes the forward step below look at entry 0 first, since
            // (kCategoryEntries - 1 + 1) wraps to 0. If no model of the category is stored, the
            // page still opens and the old selection remains.
            m_categoryEntry = kCategoryEntries - 1;
            (void)StepCategory(1);
            return;
        }
    }
}

// Answers whether a menu entry can be used; -1 means the name is not one of this page's. A
// category is enabled only while the garage stores a vehicle of it.
int32_t GarageState::SelectionQuery(const char* name) const
{
    if (Is(name, "start"))
        return GarageData::HasFeature(GarageData::kFeatureSelection) ? kEnabled : kDisabled;
    for (int category = 0; category < kCategoryCount; ++category)
    {
        if (Is(name, kCategoryNames[category]))
            return GarageEditor::Get().IsCategoryStored(uint8_t(category)) ? kEnabled : kDisabled;
    }
    return -1;
}

// Gives the state of one of four icons for the previewed vehicle: 0 or 1 for the matching category
// of its pair, 2 when neither matches, the icon number is out of range, or there is no table,
// preview or model record.
int32_t GarageState::CategoryIcon(int icon) const
{
    const VehicleModelTable* const table = GetService<VehicleModelTable>(EVehicleService_ModelTable);
    const VehicleBody* const preview = GarageEditor::Get().GetPreviewVehicle();
    const VehicleModelRecord* const record =
        table != nullptr && preview != nullptr ? table->FindModel(ModelIdOf(preview)) : nullptr;
    if (record == nullptr || icon < 0 || icon > 3)
        return 2;
    // Each icon shows two categories: state 0 for the first, 1 for the second.
    static constexpr uint8_t kIconCategories[4][2] = {{0, 1}, {5, 4}, {3, 6}, {7, 2}};
    // For example, a record with the value 4 gives state 1 on icon 1, whose pair is 5 and 4, and
    // state 2 on the other icons. The values 0 to 7 appear once each in the table, so no two icons
    // light up together.
    if (record->m_driverKind == kIconCategories[icon][0])
        return 0;
    return record->m_driverKind == kIconCategories[icon][1] ? 1 : 2;
}

// ---- Bodywork ----------------------------------------------------------------------------------

void GarageState::BodyworkAction(const char* name, const char* argument)
{
    GarageEditor& editor = GarageEditor::Get();
    // The selected model without its body bits; the preview branch puts another variant on top of
    // it.
    const uint32_t id = GarageSlots::ModelId(m_selection);
    if (Is(name, "enter"))
    {
        // The damage test comes last because it needs the vehicle the test before it checks for.
        // All three refusals share the one screen.
        if (!editor.HasCustomBodies() || editor.GetVehicle() == nullptr || editor.GetVehicle()->GetDamage() > 0.0f)
        {
            OpenScreen("Damaged");
            return;
        }
        m_remembered = m_selection;
        // The variant the vehicle arrives with is kept apart from the previewed one, so that
        // "accept" can tell whether anything would change.
        m_bodyOnEntry = GarageSlots::BodyVariant(m_selection);
        m_bodyVariant = m_bodyOnEntry;
        OpenScreen("Bodywor");
        PostEvent("ve_custombody next");
    }
    else if (Is(name, "std_accepted"))
    {
        if (MenuManager* menus = GetMenus())
            (void)menus->SwitchToScreen("Main", kMenuId, 0);
    }
    else if (Is(name, "restore"))
        Select(m_remembered);
    else if (Is(name, "accept"))
    {
        if (m_previewDelay > 0.0f)
            return;
        // The widget names its variant; without one the previewed variant is meant.
        const uint32_t variant = argument[0] >= '0' && argument[0] <= '4' ? uint32_t(argument[0] - '0') : m_bodyVariant;
        // Only a changed, non-standard body leads to a purchase. Variant 0 just opens its own
        // screen, and variant 2, say, is requested with the price index kBodyPriceIndex + 2.
        if (variant == m_bodyOnEntry)
            OpenScreen("OnAlrea");
        else if (variant == 0)
            OpenScreen("StdBody");
        else
            OpenScreen(GarageShop::ScreenOf(m_shop.RequestPurchase(GarageShop::EPurchase_Body, int32_t(variant),
                                                                   kBodyPriceIndex + int32_t(variant))));
    }
    else if (Is(name, "preview") || name[0] == '\0')
    {
        // Steps through the variants the package holds, wrapping, from the one previewed.
        const int direction = std::strcmp(argument, "prev") == 0 ? -1 : 1;
        // Works on a copy, so m_bodyVariant and the selection change only once a variant in the
        // package is found. The final step comes back to the starting variant.
        uint32_t variant = m_bodyVariant;
        for (uint32_t step = 0; step < kBodyVariants; ++step)
        {
            // The direction -1 becomes the largest uint32_t, and the unsigned sum wraps round:
            // from variant 0 it yields kBodyVariants - 1. Adding kBodyVariants first is what makes
            // this work.
            variant = (variant + kBodyVariants + uint32_t(direction)) % kBodyVariants;
            if (editor.IsBodyInPackage(variant))
            {
                m_bodyVariant = variant;
                Select((variant << GarageSlots::kBodyShift) | id);
                return;
            }
        }
    }
}

int32_t GarageState::BodyworkQuery(const char* name, const char* /*argument*/) const
{
    // Vehicle damage is not considered here, so an enabled entry can still end on the "Damaged"
    // screen.
    if (Is(name, "enter"))
        return GarageEditor::Get().HasCustomBodies() ? kEnabled : kDisabled;
    // "custombody" followed by a variant digit: disabled when the package lacks it.
    if (name[0] >= '0' && name[0] <= '4' && name[1] == '\0')
        return GarageEditor::Get().IsBodyInPackage(uint32_t(name[0] - '0')) ? kEnabled : kDisabled;
    return -1;
}
