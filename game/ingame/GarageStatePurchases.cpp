// The garage state's purchases and teleports.
#include "game/ingame/GarageState.h"

#include "core/app/flow/GameFlowFlags.h"
#include "core/registry/ServiceRegistry.h"
#include "game/garage/GarageData.h"
#include "game/garage/GarageEditor.h"
#include "game/garage/GarageTable.h"
#include "game/ingame/GarageStateSupport.h"
#include "game/profile/AutosaveTrigger.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/ProfileHeldWeapons.h"
#include "game/session/PlayServices.h"
#include "ui/MenuManager.h"

#include <iterator>

using namespace GarageStateSupport;

namespace
{
/// The teleport page's garages, in garage order.
constexpr const char* kTeleportNames[] = {"northpoint", "westshore", "airfield", "safehouse"};
} // namespace

// ---- Purchases and teleports -------------------------------------------------------------------

void GarageState::BuyAction(const char* name)
{
    GarageEditor& editor = GarageEditor::Get();
    if (Is(name, "yes"))
    {
        // Read before ConfirmPurchase, so the follow-up below goes by the kind the player agreed
        // to, whatever that call leaves in the shop.
        const int32_t type = m_shop.GetPurchaseType();
        const GarageShop::EOutcome outcome = m_shop.ConfirmPurchase();
        if (outcome == GarageShop::EOutcome_NotEnough)
        {
            Back();
            OpenScreen(GarageShop::ScreenOf(outcome));
            return;
        }
        // Any outcome besides a completed purchase and NotEnough, handled above, ends here with
        // the editor and the screens untouched by this method.
        if (outcome != GarageShop::EOutcome_Bought)
            return;
        if (type == GarageShop::EPurchase_Repair)
        {
            editor.ApplyTuning();
            editor.StoreSnapshot();
        }
        else if (type == GarageShop::EPurchase_Paint)
            Back();
        else if (type == GarageShop::EPurchase_Body)
        {
            if (MenuManager* menus = GetMenus())
                (void)menus->SwitchToScreen("Main", kMenuId, 0);
            // The previewed body becomes the vehicle's: its slot's model word takes the variant.
            if (editor.GetVehicle() != nullptr)
            {
                // The whole model word is stored, not just the model id, because the variant is
                // part of it. Without an edited vehicle the slot keeps its old word.
                GarageData::GetSlots().SetModelWord(editor.GetSlot(), m_selection);
                editor.ApplyTuning();
            }
        }
        // Outside the tutorial a paint purchase therefore goes back twice, once above and once
        // here, and a repair once; in the tutorial it is once and not at all.
        if (!IsTutorial())
            Back();
    }
    else if (Is(name, "no") || Is(name, "continue"))
    {
        m_shop.DropPurchase();
        Back();
    }
    else if (Is(name, "refuse"))
        m_shop.DropPurchase();
}

void GarageState::TeleportAction(const char* name)
{
    if (Is(name, "enter"))
    {
        OpenScreen("Telepor");
        return;
    }
    // The position in kTeleportNames is the garage number, so "airfield" requests garage 2 and
    // reordering the names would change destinations. An unknown name leaves the loop with nothing
    // requested or saved.
    for (int32_t garage = 0; garage < int32_t(std::size(kTeleportNames)); ++garage)
    {
        if (!Is(name, kTeleportNames[garage]))
            continue;
        // Both copies of the request are set before Leave, so the destination already stands when
        // the visit ends.
        GarageData::SetTeleportRequest(garage);
        GameFlowFlags::Get().m_teleportRequest = garage;
        Leave();
        if (PlayerProfile* profile = GetProfile())
        {
            // What the player picked up since the last save goes into the save with the garage.
            KeepHeldWeapons(*profile);
            profile->CommitGarage();
            profile->CommitProgressAndSettings();
        }
        if (AutosaveTrigger* autosave = GetService<AutosaveTrigger>(EService_AutosaveTrigger))
            (void)autosave->StartWithNotice();
        return;
    }
}

int32_t GarageState::TeleportQuery(const char* name) const
{
    if (Is(name, "enter"))
        return GarageData::HasFeature(GarageData::kFeatureTeleport) ? kEnabled : kDisabled;
    // Answered ahead of the loop because it depends on a feature of its own, and not on which
    // garage the player is in.
    if (Is(name, "safehouse"))
        return GarageData::HasFeature(GarageData::kFeatureSafehouseTeleport) ? kEnabled : kDisabled;
    for (int32_t garage = 0; garage < GarageTable::kSafehouse; ++garage)
    {
        if (Is(name, kTeleportNames[garage]))
            return garage == m_garage ? kDisabled : kEnabled;
    }
    // A negative result makes OnQuery send no answer.
    return -1;
}
