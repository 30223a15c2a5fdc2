/*
 * Offers the player's weapons through the general store interface, so that users of
 * PlayerWeaponStore need not know the inventory type.
 */
#pragma once

#include "world/seams/SimulationSeams.h"

class WeaponInventory;

/// The player's weapon store over the controller's inventory.
class InventoryWeaponStore final : public PlayerWeaponStore
{
public:
    explicit InventoryWeaponStore(WeaponInventory& inventory) : m_inventory(inventory) {}

    bool Owns(int32_t type) const override;
    int32_t GetAmmunition(int32_t type) const override;
    bool IsUnlimited(int32_t type) const override;
    void Clear() override;
    void AddWeapon(int32_t type, int32_t clips, bool unlimited) override;
    void Restore(int32_t type, int32_t ammunition, bool unlimited) override;
    void GiveAmmo(int32_t type, int32_t rounds) override;
    bool SelectBestWhenHighest(int32_t type) override;
    bool SelectWhenRanksAtLeastCurrent(int32_t type) override;

private:
    // Not owned: the inventory must outlive this store. Being a reference, it cannot be pointed at
    // another inventory later.
    WeaponInventory& m_inventory;
};
