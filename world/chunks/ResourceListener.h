#pragma once

#include <cstdint>

class ChunkHandler;

/// What a chunk manager tells its listeners: a handler attached (its data, or none for a refused
/// entry) or is about to detach.
struct ResourceEvent
{
    enum EEvent : int32_t
    {
        EEvent_Attached = 0,
        EEvent_Detached = 1,
    };

    int32_t m_event = EEvent_Attached;
    ChunkHandler* m_handler = nullptr;
    /// The handler's object type, for managers whose listeners hear two kinds (54 SCND, 55 IRDT); 0 otherwise.
    int32_t m_objectType = 0;
};

/// A consumer of one kind of chunk data, registered with that kind's manager under a key of its own.
class ResourceListener
{
public:
    virtual ~ResourceListener() = default;
    virtual void OnResourceEvent(const ResourceEvent& event, uint32_t key) = 0;
};
