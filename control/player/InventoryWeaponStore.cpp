/*
 * Answers questions about weapons and carries out changes by passing them to the inventory, which
 * holds the weapons; nothing is cached here. A selection takes two inventory steps, choosing and
 * then applying, and reports true only when both succeed.
 */
#include "control/player/InventoryWeaponStore.h"

#include "control/player/WeaponInventory.h"
#include "vehicle_use/weapons/Weapon.h"

#include <algorithm>

bool InventoryWeaponStore::Owns(int32_t type) const
{
    return m_inventory.FindWeapon(type) != nullptr;
}

int32_t InventoryWeaponStore::GetAmmunition(int32_t type) const
{
    const Weapon* const weapon = m_inventory.FindWeapon(type);
    // An unowned weapon reads 0 just like an empty one; Owns tells them apart.
    return weapon != nullptr ? static_cast<int32_t>(weapon->GetAmmunition()) : 0;
}

bool InventoryWeaponStore::IsUnlimited(int32_t type) const
{
    const Weapon* const weapon = m_inventory.FindWeapon(type);
    return weapon != nullptr && weapon->IsUnlimited();
}

void InventoryWeaponStore::Clear()
{
    m_inventory.Clear();
}

void InventoryWeaponStore::AddWeapon(int32_t type, int32_t clips, bool unlimited)
{
    m_inventory.AddWeapon(type, clips, unlimited);
}

void InventoryWeaponStore::Restore(int32_t type, int32_t ammunition, bool unlimited)
{
    // Added with no clips, because the exact rounds are set below.
    m_inventory.AddWeapon(type, 0, unlimited);
    if (Weapon* const weapon = m_inventory.FindWeapon(type))
    {
        // Set before the check that reads it: an unlimited weapon skips the count. A negative
        // count such as -3 becomes 0 first, since the unsigned cast would turn it into a huge
        // number.
        weapon->SetUnlimited(unlimited);
        if (!weapon->IsUnlimited())
            weapon->SetAmmunition(static_cast<uint32_t>(std::max(ammunition, 0)));
    }
}

void InventoryWeaponStore::GiveAmmo(int32_t type, int32_t rounds)
{
    m_inventory.GiveAmmo(type, std::max(rounds, 0));
}

bool InventoryWeaponStore::SelectWhenRanksAtLeastCurrent(int32_t type)
{
    // The tests stop at the first failure, so a lower-ranked weapon leaves the selection alone.
    return m_inventory.RanksAtLeastCurrent(type) && m_inventory.SelectBestUsable(false) && m_inventory.ApplySelection();
}

bool InventoryWeaponStore::SelectBestWhenHighest(int32_t type)
{
    if (m_inventory.FindWeapon(type) == nullptr || !m_inventory.IsHighestOrdered(type))
        return false;
    return m_inventory.SelectBestUsable(true) && m_inventory.ApplySelection();
}
