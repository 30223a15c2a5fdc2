#pragma once

/// One link of a ticker's circular doubly linked list. A link in no list points to itself.
struct TickLink
{
    TickLink* m_next = this;
    TickLink* m_previous = this;

    TickLink() = default;
    TickLink(const TickLink&) = delete;
    TickLink& operator=(const TickLink&) = delete;

    bool IsLinked() const { return m_next != this; }

    /// Links this (unlinked) node in just before the given one.
    void LinkBefore(TickLink& position)
    {
        m_next = &position;
        m_previous = position.m_previous;
        position.m_previous->m_next = this;
        position.m_previous = this;
    }

    /// Takes this node out of its ring and points it at itself; harmless when already alone.
    void Unlink()
    {
        m_previous->m_next = m_next;
        m_next->m_previous = m_previous;
        m_next = this;
        m_previous = this;
    }
};
