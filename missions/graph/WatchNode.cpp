/*
 * Turns changes of a condition into wire firings. OnStart stores the first value, OnUpdate answers
 * Pending so that the base calls Poll, and Poll fires the wires itself when Compare sees a change.
 */
#include "missions/graph/WatchNode.h"

#include "missions/files/PropertyReader.h"

void WatchNode::ReadWatchFlags(const PropertyReader& reader)
{
    if (!reader.BindFlags("Flags", m_watchFlags))
        m_watchFlags = 0;
}

void WatchNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    // A second start while running keeps the stored value, so a change not yet compared is still
    // reported.
    if (IsRegistered())
    {
        outcome = EMissionNodeOutcome_Pending;
        return;
    }
    m_last = Evaluate();
    m_started = true;
    if (m_last && (m_watchFlags & kReportTrueAtStart) != 0)
        outcome = EMissionNodeOutcome_Success;
    else if (!m_last && (m_watchFlags & kReportFalseAtStart) != 0)
        outcome = EMissionNodeOutcome_Failure;
    else
    {
        outcome = EMissionNodeOutcome_Pending;
        return;
    }
    // The report at start counts as the first change: with flags 5 and a true condition, success
    // fires and the node never registers.
    if ((m_watchFlags & kStopOnChange) != 0)
        proceed = 0;
}

int32_t WatchNode::OnUpdate(uint8_t& /*proceed*/, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_Pending;
    return GetInterval();
}

int32_t WatchNode::Compare()
{
    const bool now = Evaluate();
    if (now == m_last)
        return EMissionNodeOutcome_None;
    m_last = now;
    return now ? EMissionNodeOutcome_Success : EMissionNodeOutcome_Failure;
}

int32_t WatchNode::Poll()
{
    const int32_t change = Compare();
    if (change != EMissionNodeOutcome_None)
    {
        FireOutputs(change);
        // The wires just fired may already have stopped this node.
        if ((m_watchFlags & kStopOnChange) != 0 && IsRegistered())
            Stop();
    }
    return GetInterval();
}
