/*
 * Keeps the weapons in a circular list closed by a sentinel, with nodes drawn from a fixed array
 * through a free list. AddWeapon looks a type up first, then either refills the owned weapon or
 * links a new one at its sorted place. Choosing has two stages: Cycle and SelectBestUsable only
 * move the pending pointer, and ApplySelection makes the pending weapon current if it is usable.
 * Both pointers refer to weapons held by the list, so deleting the weapons clears them too.
 */
#include "control/player/WeaponInventory.h"

#include "core/registry/DeleteObject.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "core/registry/ServiceTable.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>

namespace
{
uint8_t OrderOf(const Weapon& weapon)
{
    return weapon.GetDefinition().m_order;
}

// SelectBestUsable passes over these two types unless forced; Cycle and Select still reach them.
bool IsForcedOnly(int32_t type)
{
    return type == 6 || type == 13;
}
} // namespace

WeaponInventory::WeaponInventory()
{
    ResetNodes();
}

WeaponInventory::~WeaponInventory()
{
    DeleteAllWeapons();
}

// A sentinel linked to itself is the empty list. The nodes are chained from the last to the first,
// so node 0 is handed out first. Weapons the nodes still point to are forgotten here, not deleted.
void WeaponInventory::ResetNodes()
{
    m_sentinel.m_next = &m_sentinel;
    m_sentinel.m_previous = &m_sentinel;
    m_freeHead = nullptr;
    for (int32_t i = kNodeCount - 1; i >= 0; --i)
    {
        m_nodes[i] = Node{};
        m_nodes[i].m_next = m_freeHead;
        m_freeHead = &m_nodes[i];
    }
    m_freeCount = kNodeCount;
    m_count = 0;
}

WeaponInventory::Node* WeaponInventory::First() const
{
    return m_sentinel.m_next;
}

WeaponInventory::Node* WeaponInventory::Last() const
{
    return m_sentinel.m_previous;
}

bool WeaponInventory::IsEnd(const Node* node) const
{
    return node == &m_sentinel;
}

int32_t WeaponInventory::GetSelectedType() const
{
    return m_current != nullptr ? m_current->GetWeaponType() : -1;
}

int32_t WeaponInventory::GetPendingType() const
{
    return m_pending != nullptr ? m_pending->GetWeaponType() : -1;
}

Weapon* WeaponInventory::GetAt(int32_t index) const
{
    int32_t i = 0;
    for (Node* node = First(); !IsEnd(node); node = node->m_next, ++i)
    {
        if (i == index)
            return node->m_weapon;
    }
    return nullptr;
}

void WeaponInventory::FindByType(Weapon*& out, int32_t type) const
{
    out = FindWeapon(type);
}

Weapon* WeaponInventory::FindWeapon(int32_t type) const
{
    for (Node* node = First(); !IsEnd(node); node = node->m_next)
    {
        if (node->m_weapon->GetWeaponType() == type)
            return node->m_weapon;
    }
    return nullptr;
}

WeaponInventory::Node* WeaponInventory::FindNode(const Weapon* weapon) const
{
    for (Node* node = First(); !IsEnd(node); node = node->m_next)
    {
        if (node->m_weapon == weapon)
            return node;
    }
    return nullptr;
}

bool WeaponInventory::IsUsable(const Weapon& weapon) const
{
    bool usable = (m_flags & kFlagAllUsable) != 0;
    if ((m_flags & kFlagFireCounts) != 0)
        usable = weapon.CanFire();
    // Asked only while the answer is still no: with the default flags an empty weapon stays usable
    // as long as it can be reloaded.
    if ((m_flags & kFlagReloadCounts) != 0 && !usable)
        usable = weapon.CanReload();
    return usable;
}

// Equal orders count as not after, so a new weapon goes behind those of its own order. With orders
// 1, 3, 3, 5 and order 3, middle 2 moves low to 3, middle 3 moves high to 3, and the node holding
// 5 is returned.
WeaponInventory::Node* WeaponInventory::FirstOrderedAfter(uint8_t order) const
{
    // The list is sorted, so the nodes are read into position order and halved.
    Node* nodes[kNodeCount];
    int32_t count = 0;
    for (Node* node = First(); !IsEnd(node) && count < kNodeCount; node = node->m_next)
        nodes[count++] = node;
    int32_t low = 0;
    int32_t high = count;
    while (low < high)
    {
        const int32_t middle = (low + high) / 2;
        if (OrderOf(*nodes[middle]->m_weapon) > order)
            high = middle;
        else
            low = middle + 1;
    }
    return low < count ? nodes[low] : nullptr;
}

// Needs a free node, which AddWeapon checks beforehand. A null position stands for the sentinel,
// and inserting before that appends at the end.
void WeaponInventory::InsertBefore(Node* position, Weapon* weapon)
{
    Node* const node = m_freeHead;
    m_freeHead = node->m_next;
    --m_freeCount;
    Node* const next = position != nullptr ? position : &m_sentinel;
    node->m_weapon = weapon;
    node->m_next = next;
    node->m_previous = next->m_previous;
    next->m_previous->m_next = node;
    next->m_previous = node;
    ++m_count;
}

bool WeaponInventory::AddWeapon(int32_t type, int32_t clips, bool unlimited)
{
    // A negative count gives no clips (it must not wrap round into a full reserve).
    clips = std::max(clips, 0);
    bool owned = false;
    if (Weapon* const weapon = FindWeapon(type))
    {
        weapon->AddClips(static_cast<uint32_t>(clips));
        owned = true;
    }
    else
    {
        auto* const definitions = GetService<WeaponDefinitions>(EWorldService_WeaponDefinitions);
        // The free node is checked before the weapon is made, so no weapon is created that the
        // list could not hold.
        Weapon* const made = m_freeHead != nullptr && definitions != nullptr ? definitions->CreateWeapon(type) : nullptr;
        // No weapon to be had (pool or list full, or an unknown type): the inventory stays as it is.
        if (made == nullptr)
            return false;
        made->AddClips(static_cast<uint32_t>(clips));
        made->SetUnlimited(unlimited);
        // Must be tested before InsertBefore raises the count: only a weapon entering an empty
        // list becomes pending by itself.
        if (m_count == 0)
            m_pending = made;
        InsertBefore(FirstOrderedAfter(OrderOf(*made)), made);
    }
    // While nothing is in hand, the pending weapon is tried again here, even when the call only
    // added clips to an owned type.
    if (m_current == nullptr)
        ApplySelection();
    return owned;
}

void WeaponInventory::GiveAmmo(int32_t type, int32_t rounds)
{
    // Makes the weapon without clips if the type is not owned yet. If none can be made, the loop
    // below finds no match and the rounds are dropped.
    AddWeapon(type, 0, false);
    for (Node* node = First(); !IsEnd(node); node = node->m_next)
    {
        if (node->m_weapon->GetWeaponType() == type)
            node->m_weapon->AddRounds(static_cast<uint32_t>(rounds));
    }
}

// Walks from the highest order down and changes only the pending weapon, so ApplySelection must
// follow to take it in hand. When nothing qualifies, the pending weapon stays as it was.
bool WeaponInventory::SelectBestUsable(bool force)
{
    for (Node* node = Last(); !IsEnd(node); node = node->m_previous)
    {
        if (!force && IsForcedOnly(node->m_weapon->GetWeaponType()))
            continue;
        if (IsUsable(*node->m_weapon))
        {
            m_pending = node->m_weapon;
            return true;
        }
    }
    return false;
}

bool WeaponInventory::ApplySelection()
{
    if (m_pending == m_current || m_pending == nullptr || !IsUsable(*m_pending))
        return false;
    if ((m_flags & kFlagReloadOnSelect) != 0)
        m_pending->Reload();
    m_current = m_pending;
    return true;
}

// Skips the sentinel so that the list wraps round: forwards from the last node gives the first. A
// lone node steps to itself, which ends the loop in Cycle at once.
WeaponInventory::Node* WeaponInventory::Step(Node* node, bool backwards) const
{
    Node* next = backwards ? node->m_previous : node->m_next;
    if (IsEnd(next))
        next = backwards ? next->m_previous : next->m_next;
    return next;
}

// True means the type is owned, not that it is in hand: an unusable weapon stays pending while the
// current one is kept.
bool WeaponInventory::Select(int32_t type)
{
    Weapon* const weapon = FindWeapon(type);
    if (weapon == nullptr)
        return false;
    m_pending = weapon;
    ApplySelection();
    return true;
}

int32_t WeaponInventory::Cycle(bool backwards)
{
    if (m_count == 0)
        return GetPendingType();
    Node* const start = m_pending != nullptr ? FindNode(m_pending) : nullptr;
    // Without a pending weapon in the list, cycling starts at the first one, whether or not it is
    // usable.
    if (start == nullptr)
    {
        m_pending = First()->m_weapon;
        return GetPendingType();
    }
    // Ends after one full round at the latest; if no other weapon is usable, the pending one
    // stays.
    for (Node* node = Step(start, backwards); node != start; node = Step(node, backwards))
    {
        if (IsUsable(*node->m_weapon))
        {
            m_pending = node->m_weapon;
            return GetPendingType();
        }
    }
    return GetPendingType();
}

bool WeaponInventory::IsHighestOrdered(int32_t type) const
{
    const Weapon* const weapon = FindWeapon(type);
    // On an empty list Last() would be the sentinel, which has no weapon to compare with.
    if (m_count == 0 || weapon == nullptr)
        return false;
    return OrderOf(*weapon) >= OrderOf(*Last()->m_weapon);
}

bool WeaponInventory::RanksAtLeastCurrent(int32_t type) const
{
    const Weapon* const weapon = FindWeapon(type);
    if (weapon == nullptr)
        return false;
    return m_current == nullptr || OrderOf(*weapon) >= OrderOf(*m_current);
}

void WeaponInventory::DeleteAllWeapons()
{
    for (Node* node = First(); node != nullptr && !IsEnd(node); node = node->m_next)
    {
        DeleteObject(node->m_weapon);
        node->m_weapon = nullptr;
    }
    m_current = nullptr;
    m_pending = nullptr;
}

// The order matters: deletion leaves the nodes linked with null weapons, and ResetNodes then
// empties the list so that it can be searched again.
void WeaponInventory::Clear()
{
    DeleteAllWeapons();
    ResetNodes();
}

void WeaponInventory::TakeRoundsFrom(const Weapon& held)
{
    Weapon* const owned = FindWeapon(held.GetWeaponType());
    if (owned == nullptr || owned == &held)
        return;
    owned->SetRoundsInClip(held.GetRoundsInClip());
    // An unlimited weapon's reserve is not counted down, so it is not copied back either.
    if (!owned->IsUnlimited())
        owned->SetAmmunition(held.GetAmmunition());
}
