/*
 * Prices garage purchases and carries them through two steps. RequestPurchase stores type, item
 * and price index as the single waiting purchase, or refuses it for damage; ConfirmPurchase then
 * pays and applies it through the editor or the ammunition, and clears it whether or not the
 * payment succeeded. Prices are worked out when asked for, from the account's rewards, the garage
 * flags and the vehicle's damage. EnterGarage and LeaveGarage form a pair around the visit that
 * suspends one reward.
 */
#include "game/garage/GarageShop.h"

#include "game/garage/GarageAccount.h"
#include "game/garage/GarageAmmunition.h"
#include "game/garage/GarageEditor.h"
#include "game/garage/GarageFlags.h"
#include "vehicles/bodies/VehicleBody.h"

#include <algorithm>
#include <cmath>

namespace
{
/// The group-240 bits of the engine items (0 the nitro kit, 1-3 the stages) and of the suspension
/// items (0 springs, 3 dampers, 4 ride height, 5 brakes); the group-243 bits of the accessories
/// (1 tyres, 2 bullet-proof glass, 3 tinted glass). 0: no such item.
uint32_t EngineBit(int32_t item)
{
    constexpr uint32_t kBits[4] = {GarageEditor::kNitroKit, GarageEditor::kStage1, GarageEditor::kStage2,
                                   GarageEditor::kStage3};
    return item >= 0 && item < 4 ? kBits[item] : 0;
}

uint32_t SuspensionBit(int32_t item)
{
    switch (item)
    {
    case 0:
        return GarageEditor::kSprings;
    case 3:
        return GarageEditor::kDampers;
    case 4:
        return GarageEditor::kRideHeight;
    case 5:
        return GarageEditor::kBrakes;
    default:
        return 0;
    }
}

uint32_t AccessoryBit(int32_t item)
{
    constexpr uint32_t kBits[4] = {0, GarageEditor::kProofTyres, GarageEditor::kProofGlass, GarageEditor::kTintedGlass};
    return item >= 0 && item < 4 ? kBits[item] : 0;
}
} // namespace

float GarageShop::GetDamage() const
{
    VehicleBody* const vehicle = m_editor.GetVehicle();
    if (vehicle == nullptr)
        return 0.0f;
    const float damage = vehicle->GetDamage();
    // A damage value that is not finite counts as full damage, which blocks the purchases that
    // need an undamaged vehicle and gives the highest repair price.
    return std::isfinite(damage) ? std::clamp(damage, 0.0f, 1.0f) : 1.0f;
}

int32_t GarageShop::GetPrice(int32_t index) const
{
    const GarageAccount* const account = GarageAccount::Get();
    if (index < 0 || index >= kPriceCount || GarageFlags::IsTutorial())
        return 0;
    if (account != nullptr && (account->IsRewardUnlocked(GarageAccount::kPickupsFiftyReward) ||
                               account->IsRewardUnlocked(GarageAccount::kZeroCostReward)))
        return 0;
    int32_t price = kPrices[index];
    // The list's own repair entry is replaced. Damage 0.25 costs 125, 0.05 gives 25 and is raised
    // to 50, and 0.5 gives 250 and is cut to 200. The "Now" factor comes after the limits, so
    // there a repair costs 500 to 2000.
    if (index == kRepairPrice)
        price = std::clamp(int32_t(GetDamage() * 100.0f * 5.0f), kMinRepair, kMaxRepair);
    return m_now ? price * kNowFactor : price;
}

bool GarageShop::Pay(int32_t index)
{
    GarageAccount* const account = GarageAccount::Get();
    const int32_t price = GetPrice(index);
    // Without an account the money is 0, so only a free purchase goes through.
    const int32_t money = account != nullptr ? account->GetMoney() : 0;
    if (money < price)
        return false;
    // A free purchase leaves the money alone but still plays the sound.
    if (account != nullptr && price > 0)
        account->SetMoney(money - price);
    m_purchaseSound.Play(kPurchaseSoundSlot, kPurchaseSound, 1.0f, 1.0f);
    return true;
}

GarageShop::EOutcome GarageShop::RequestPurchase(int32_t type, int32_t item, int32_t priceIndex)
{
    // 5 - item turns 2 into 3 and 3 into 2. The swapped item is what gets stored, while the price
    // index stays as passed.
    if (type == EPurchase_Engine && m_editor.IsEngineOrderSwapped() && (item == 2 || item == 3))
        item = 5 - item;
    const bool needsUndamaged = type == EPurchase_Engine || type == EPurchase_Suspension ||
                                type == EPurchase_Accessory || type == EPurchase_Paint || type == EPurchase_Body;
    if (needsUndamaged && GetDamage() > 0.0f)
    {
        // Dropping also clears an earlier waiting purchase, so a later confirmation can't buy it.
        DropPurchase();
        return EOutcome_Damaged;
    }
    m_type = type;
    m_item = item;
    m_priceIndex = priceIndex;
    return EOutcome_Confirm;
}

GarageShop::EOutcome GarageShop::ConfirmPurchase()
{
    if (m_type == EPurchase_None)
        return EOutcome_Nothing;
    // Payment comes before any change, so a refused payment leaves vehicle and ammunition as they
    // were.
    if (!Pay(m_priceIndex))
    {
        DropPurchase();
        return EOutcome_NotEnough;
    }
    switch (m_type)
    {
    case EPurchase_Engine:
        m_editor.FitUpgrade(GarageEditor::kGroupPerformance, EngineBit(m_item));
        break;
    case EPurchase_Suspension:
        m_editor.FitUpgrade(GarageEditor::kGroupPerformance, SuspensionBit(m_item));
        break;
    case EPurchase_Accessory:
        m_editor.FitUpgrade(GarageEditor::kGroupAccessories, AccessoryBit(m_item));
        break;
    case EPurchase_NitroRefill:
        m_editor.RefillNitro(m_item);
        break;
    case EPurchase_Identity:
        m_editor.ClearFelony();
        break;
    case EPurchase_Ammunition:
        GarageAmmunition::AddClip(m_item);
        break;
    // Repair, paint and body purchases are only paid for here. DropPurchase below clears type and
    // item, so a caller that carries them out must read both before confirming.
    default:
        break;
    }
    DropPurchase();
    return EOutcome_Bought;
}

void GarageShop::DropPurchase()
{
    m_type = EPurchase_None;
    m_item = 0;
    m_priceIndex = -1;
}

const char* GarageShop::ScreenOf(EOutcome outcome)
{
    switch (outcome)
    {
    case EOutcome_Confirm:
        return "BuyConf";
    case EOutcome_Damaged:
        return "Damaged";
    case EOutcome_NotEnough:
        return "NotEnou";
    // A completed purchase, or none waiting, opens no screen.
    default:
        return nullptr;
    }
}

void GarageShop::EnterGarage()
{
    GarageAccount* const account = GarageAccount::Get();
    // Remembered so that LeaveGarage switches back on only what was switched off here.
    m_gangWarfareWasOn = account != nullptr && account->IsRewardEarned(GarageAccount::kGangWarfareReward) &&
                         account->IsRewardUnlocked(GarageAccount::kGangWarfareReward);
    if (m_gangWarfareWasOn)
        account->SwitchRewardOff(GarageAccount::kGangWarfareReward);
}

void GarageShop::LeaveGarage()
{
    GarageAccount* const account = GarageAccount::Get();
    if (m_gangWarfareWasOn && account != nullptr)
        account->SwitchRewardOn(GarageAccount::kGangWarfareReward);
    // Cleared so that a second call without a new EnterGarage does nothing.
    m_gangWarfareWasOn = false;
}
