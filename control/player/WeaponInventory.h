#pragma once

#include <cstdint>

class Weapon;

/// The player's weapons: at most one of each type, kept in the definitions' order, with the weapon
/// in the hands (current) and the one chosen next (pending). Weapons come from the definitions'
/// pool and the inventory owns them.
class WeaponInventory
{
public:
    static constexpr int32_t kNodeCount = 12;
    /// Every weapon counts as usable.
    static constexpr uint32_t kFlagAllUsable = 1u << 0;
    /// A weapon that can fire counts as usable.
    static constexpr uint32_t kFlagFireCounts = 1u << 1;
    /// A weapon that can be reloaded counts as usable.
    static constexpr uint32_t kFlagReloadCounts = 1u << 2;
    /// A weapon is reloaded as it becomes current.
    static constexpr uint32_t kFlagReloadOnSelect = 1u << 3;

    WeaponInventory();
    virtual ~WeaponInventory();
    WeaponInventory(const WeaponInventory&) = delete;
    WeaponInventory& operator=(const WeaponInventory&) = delete;

    Weapon* GetCurrent() const { return m_current; }
    Weapon* GetPending() const { return m_pending; }
    int32_t GetSelectedType() const;
    int32_t GetPendingType() const;
    int32_t GetCount() const { return m_count; }
    /// The weapon at a position in list order; null past the end.
    Weapon* GetAt(int32_t index) const;

    void FindByType(Weapon*& out, int32_t type) const;
    Weapon* FindWeapon(int32_t type) const;
    bool IsUsable(const Weapon& weapon) const;
    /// True when the type was owned already (its clips are added); false when a weapon was made, or
    /// none could be made (nothing changes then).
    virtual bool AddWeapon(int32_t type, int32_t clips, bool unlimited);
    virtual void GiveAmmo(int32_t type, int32_t rounds);
    virtual bool SelectBestUsable(bool force);
    virtual bool ApplySelection();
    int32_t Cycle(bool backwards);
    /// The owned weapon of the type becomes the one chosen next and is taken in hand when usable;
    /// false, nothing changed, when no weapon of the type is owned.
    bool Select(int32_t type);
    /// The type must be owned.
    bool IsHighestOrdered(int32_t type) const;
    /// The owned weapon of the type ranks at least as high as the current one (any does while
    /// none is current); false when the type is not owned.
    bool RanksAtLeastCurrent(int32_t type) const;
    void Clear();
    void DeleteAllWeapons();
    /// The owned weapon of the held weapon's type takes its rounds in the clip and its ammunition.
    virtual void TakeRoundsFrom(const Weapon& held);

private:
    struct Node
    {
        Node* m_previous = nullptr;
        Node* m_next = nullptr;
        Weapon* m_weapon = nullptr;
    };

    void ResetNodes();
    Node* First() const;
    Node* Last() const;
    bool IsEnd(const Node* node) const;
    Node* FindNode(const Weapon* weapon) const;
    /// The first node whose weapon orders after the given order (a binary search); null: the end.
    Node* FirstOrderedAfter(uint8_t order) const;
    void InsertBefore(Node* position, Weapon* weapon);
    Node* Step(Node* node, bool backwards) const;

    Node m_nodes[kNodeCount];
    Node* m_freeHead = nullptr;
    int32_t m_freeCount = 0;
    int32_t m_count = 0;
    /// The list's ends: its next is the first node, its previous the last.
    Node m_sentinel;
    Weapon* m_current = nullptr;
    Weapon* m_pending = nullptr;
    uint32_t m_spare = 0;
    uint32_t m_flags = kFlagFireCounts | kFlagReloadCounts;
};
