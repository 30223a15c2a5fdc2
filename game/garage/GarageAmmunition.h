#pragma once

#include <cstdint>

/// The garage's ammunition shop: twelve items, each a clip for one weapon type at one price. The
/// "Then" garage sells items 0-4, the "Now" garage items 5-11. The player's weapons are the world's
/// player's weapon store.
namespace GarageAmmunition
{
struct Item
{
    const char* m_name;
    int32_t m_weaponType;
    int32_t m_priceIndex;
};

inline constexpr int32_t kItemCount = 12;
inline constexpr Item kItems[kItemCount] = {
    {"magnum", 2, 23},   {"battlerifle", 4, 24}, {"service9", 3, 25}, {"shotgun", 5, 26},
    {"grenade", 6, 27},  {"heavypistol", 8, 28}, {"pdw", 9, 29},      {"compactsmg", 10, 30},
    {"bullpup", 11, 31}, {"nowshotgun", 12, 32}, {"rpgs", 13, 33},    {"minigunmagazine", 14, 34},
};
inline constexpr int32_t kFirstNowItem = 5;

/// The item of a name, -1 for any other.
int32_t FindItem(const char* name);
/// The garage sells the item: items 0-4 in the "Then" garage, 5-11 in the "Now" garage.
bool IsSold(int32_t item, bool nowGarage);
/// The player holds the item's weapon.
bool HasWeapon(int32_t item);
/// The ammunition of the held weapon (0 when not held).
int32_t GetAmmo(int32_t item);
/// The player holds a weapon the garage sells ammunition for.
bool HoldsAnySold(bool nowGarage);
/// One more clip would stay within the weapon's maximum.
bool HasRoomForClip(int32_t item);
/// Gives the held weapon one clip.
void AddClip(int32_t item);
} // namespace GarageAmmunition
