#pragma once

#include <cstdint>
#include <map>
#include <string>

/// Answers the two values an event name stands for (a menu page and an item, say) to whoever asks
/// the name table about an id.
class EventNameOwner
{
public:
    virtual ~EventNameOwner() = default;
    virtual bool GetNameValues(const char* name, int32_t& first, int32_t& second) = 0;
};

/// What EventNameTable::QueryById hands back.
struct EventNameValues
{
    int32_t m_first = 0;
    int32_t m_second = 0;
};

/// One id of the name table: its name text, the event text it posts, a number and the owner that
/// knows the name's values.
struct EventNameEntry
{
    std::string m_name;
    std::string m_eventText;
    int32_t m_value = 0;
    EventNameOwner* m_owner = nullptr;
};

/// Service: numeric ids mapped to event texts. The id map itself is process-wide and released at exit.
class EventNameTable
{
public:
    virtual ~EventNameTable() = default;

    /// Start-up set-up: makes sure the process-wide map exists.
    virtual void Init();

    /// Adds or replaces the entry of an id.
    virtual void SetEntry(int32_t id, const EventNameEntry& entry);
    virtual void RemoveEntry(int32_t id);

    /// Posts the id's event text on the event dispatcher; false when the id is unknown (or no
    /// dispatcher exists).
    virtual bool PostById(int32_t id);

    /// Asks the id's owner for the two values of its name; false when the id is unknown or has no owner.
    virtual bool QueryById(EventNameValues& out, int32_t id);
};
