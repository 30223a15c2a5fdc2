/*
 * Keeps two separate lists of entity entries, one for updates and one for draws, and calls them in
 * the order they were added. A pass raises its list's running flag, which turns removals into
 * queued ones so that no index shifts under the loop; they are applied when the loop is over. The
 * two flags are independent: an entry leaving the update list during a draw pass goes at once.
 */
#include "missions/system/EntityUpdateLists.h"

#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

#include <cstdio>

bool EntityUpdateLists::List::Add(UpdateInterface* entry, const char* name)
{
    if (m_count >= kCapacity)
    {
        std::fprintf(stderr, "Entity %s list full: %d entries; one is refused\n", name, kCapacity);
        return false;
    }
    m_entries[m_count++] = entry;
    return true;
}

void EntityUpdateLists::List::Remove(UpdateInterface* entry, const char* name)
{
    if (!m_running)
    {
        Erase(entry);
        return;
    }
    if (m_removalCount >= kCapacity)
    {
        std::fprintf(stderr, "Entity %s removals full: %d; one is refused\n", name, kCapacity);
        return;
    }
    m_removals[m_removalCount++] = entry;
}

// Takes out the first match and closes the gap, so the others keep their calling order. An entry
// added twice needs two removals, and one that is not listed changes nothing.
void EntityUpdateLists::List::Erase(UpdateInterface* entry)
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        if (m_entries[i] != entry)
            continue;
        for (int32_t j = i + 1; j < m_count; ++j)
            m_entries[j - 1] = m_entries[j];
        --m_count;
        return;
    }
}

void EntityUpdateLists::List::ApplyRemovals()
{
    for (int32_t i = 0; i < m_removalCount; ++i)
        Erase(m_removals[i]);
    m_removalCount = 0;
}

bool EntityUpdateLists::AddUpdate(UpdateInterface* entry)
{
    return m_updates.Add(entry, "update");
}

void EntityUpdateLists::RemoveUpdate(UpdateInterface* entry)
{
    m_updates.Remove(entry, "update");
}

bool EntityUpdateLists::AddDraw(UpdateInterface* entry)
{
    return m_draws.Add(entry, "draw");
}

void EntityUpdateLists::RemoveDraw(UpdateInterface* entry)
{
    m_draws.Remove(entry, "draw");
}

void EntityUpdateLists::UpdateAll()
{
    m_updates.m_running = true;
    // The count is read on every step: entries appended meanwhile are called in this pass.
    for (int32_t i = 0; i < m_updates.m_count; ++i)
        m_updates.m_entries[i]->Update();
    // The flag drops before the queue is applied, so a later removal goes straight to the list
    // again.
    m_updates.m_running = false;
    m_updates.ApplyRemovals();
}

void EntityUpdateLists::DrawAll(RenderView& view)
{
    m_draws.m_running = true;
    for (int32_t i = 0; i < m_draws.m_count; ++i)
        m_draws.m_entries[i]->Draw(view);
    m_draws.m_running = false;
    m_draws.ApplyRemovals();
}

void EntityUpdateLists::Clear()
{
    m_updates.m_count = 0;
    m_draws.m_count = 0;
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<EntityUpdateLists>, EWorldService_EntityUpdateLists); }};
