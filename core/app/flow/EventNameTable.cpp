/*
 * Maps numeric ids to entries in one map shared by the whole process, whichever EventNameTable
 * object is used. The map is made by Init or the first SetEntry and deleted by an exit callback.
 * Posting sends an entry's event text to the dispatcher, while querying passes its name to the
 * entry's owner for the two values.
 */
#include "core/app/flow/EventNameTable.h"

#include "core/time/EventDispatcher.h"
#include "core/app/application/ExitCallbackList.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"

namespace
{
using NameMap = std::map<int32_t, EventNameEntry>;

NameMap* s_names = nullptr;

void ReleaseNames()
{
    delete s_names;
    // With the pointer null again, later lookups and removals find no map instead of a deleted
    // one.
    s_names = nullptr;
}

/// The process-wide map, made on first use and handed to the exit-callback list.
NameMap& Names()
{
    if (s_names == nullptr)
    {
        s_names = new NameMap();
        // Registered only when a map is made, so each map gets one release callback.
        RegisterExitCallback(&ReleaseNames);
    }
    return *s_names;
}

const EventNameEntry* FindEntry(int32_t id)
{
    // Looking up an id never creates the map. The pointer returned stays valid until that entry is
    // erased or the map released.
    if (s_names == nullptr)
        return nullptr;
    const auto found = s_names->find(id);
    return found == s_names->end() ? nullptr : &found->second;
}
}

void EventNameTable::Init()
{
    Names();
}

void EventNameTable::SetEntry(int32_t id, const EventNameEntry& entry)
{
    Names()[id] = entry;
}

void EventNameTable::RemoveEntry(int32_t id)
{
    if (s_names != nullptr)
        s_names->erase(id);
}

bool EventNameTable::PostById(int32_t id)
{
    const EventNameEntry* entry = FindEntry(id);
    auto* events = GetService<EventDispatcher>(EService_EventDispatcher);
    if (entry == nullptr || events == nullptr)
        return false;
    events->Post(entry->m_eventText.c_str());
    return true;
}

bool EventNameTable::QueryById(EventNameValues& out, int32_t id)
{
    const EventNameEntry* entry = FindEntry(id);
    if (entry == nullptr || entry->m_owner == nullptr)
        return false;
    // When there is no entry or owner, out keeps the values the caller put there.
    return entry->m_owner->GetNameValues(entry->m_name.c_str(), out.m_first, out.m_second);
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<EventNameTable>, EService_EventNameTable);
    RegisterObjectType(&CreateOnHeap<EventNameEntry>, EObjectType_EventNameEntry);
}};
