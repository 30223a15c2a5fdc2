/*
 * Keeps the receivers in a circular list around a head node, so linking and unlinking need no test
 * for an empty list or its ends.
 */
#include "game/flow/NextStateReceivers.h"

NextStateReceiver::NextStateReceiver(HeadTag) : m_previous(this), m_next(this)
{
}

NextStateReceiver& NextStateReceiver::Head()
{
    // Built on first use, before any receiver links itself; its own receive does nothing.
    struct Holder final : NextStateReceiver
    {
        Holder() : NextStateReceiver(HeadTag{}) {}
        void ReceiveNextState(int) override {}
    };
    static Holder s_head;
    return s_head;
}

NextStateReceiver::NextStateReceiver()
{
    NextStateReceiver& head = Head();
    m_next = &head;
    m_previous = head.m_previous;
    head.m_previous->m_next = this;
    head.m_previous = this;
}

NextStateReceiver::~NextStateReceiver()
{
    m_previous->m_next = m_next;
    m_next->m_previous = m_previous;
}

void SendNextState(int stateId)
{
    NextStateReceiver& head = NextStateReceiver::Head();
    // The next link is read after the call, so a receiver must not destroy itself while receiving.
    for (NextStateReceiver* node = head.m_next; node != &head; node = node->m_next)
        node->ReceiveNextState(stateId);
}
