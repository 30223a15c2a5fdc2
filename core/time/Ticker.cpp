#include "core/time/Ticker.h"

#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

Ticker::~Ticker()
{
    m_head.Unlink();
}

void Ticker::AddEntry(TickEntry& entry, float rate)
{
    // Linking a node that is still in a ring would tear both rings apart.
    entry.Unlink();
    if (rate > 0.0f)
    {
        entry.m_paused = false;
        entry.m_period = TickEntry::PeriodForRate(rate);
    }
    else
    {
        entry.m_paused = true;
        entry.m_period = 0;
    }
    entry.m_countdown = entry.m_period;
    entry.LinkBefore(m_head);
}

void Ticker::RemoveEntry(TickEntry& entry)
{
    entry.Unlink();
}

void Ticker::Tick(int64_t elapsed)
{
    if (m_ticking)
        return;
    m_ticking = true;
    ++m_tickCalls;
    while (!IsEmpty())
    {
        TickEntry& chosen = ChooseNext();
        const bool fires = !chosen.m_paused && elapsed >= chosen.m_countdown;
        const int64_t step = fires ? chosen.m_countdown : elapsed;
        const TickLink* chosenLink = &chosen;

        AdvanceAll(step);
        if (!fires)
            break;
        elapsed -= step;

        // An Advance may have removed, destroyed or paused the chosen entry: then its slice
        // of time is spent and the next one is chosen afresh. The check compares addresses
        // only, so a destroyed entry is never touched.
        if (!Holds(chosenLink) || chosen.m_paused)
            continue;
        chosen.m_countdown = chosen.m_period;
        chosen.Fire();
    }
    m_ticking = false;
}

TickEntry& Ticker::ChooseNext()
{
    TickEntry* choice = &EntryOf(*m_head.m_next);
    for (TickLink* link = m_head.m_next->m_next; link != &m_head; link = link->m_next)
    {
        TickEntry& entry = EntryOf(*link);
        if (entry.ExpiresBefore(*choice))
            choice = &entry;
    }
    return *choice;
}

void Ticker::AdvanceAll(int64_t step)
{
    TickLink* link = m_head.m_next;
    while (link != &m_head)
    {
        TickEntry& entry = EntryOf(*link);
        if (!entry.m_paused)
        {
            m_walkPosition.LinkBefore(*link->m_next);
            entry.m_countdown -= step;
            entry.Advance(step);
            link = m_walkPosition.m_next;
            m_walkPosition.Unlink();
        }
        else
        {
            link = link->m_next;
        }
    }
}

bool Ticker::Holds(const TickLink* link) const
{
    for (const TickLink* each = m_head.m_next; each != &m_head; each = each->m_next)
    {
        if (each == link)
            return true;
    }
    return false;
}

// The main ticker is a service; the session makes further ones by type number.
static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<Ticker>, EService_Ticker);
    RegisterObjectType(&CreateOnHeap<Ticker>, EObjectType_Ticker);
}};
