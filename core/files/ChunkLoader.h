#pragma once

#include "core/maths/FixedPairMap.h"
#include "core/maths/FixedVector.h"

#include <cstdint>

class BufferAllocator;
class ChunkArchive;
class ChunkInterface;
class ChunkResource;

/// Loads one entry of a chunk archive (itself an unpacked version-3 archive) into its buffer and
/// hands each inner entry to the ChunkResource mapped to the entry's tag, which attaches the data
/// in place; later detaches them all. Object type 1. Main thread only.
///
/// Life: Init → LoadEntry (reading) → Poll until true (attached, then idle once every resource is
/// ready) → resources in use → NotifyBeforeDetach, DetachAll (detaching) → Poll until true → the
/// next LoadEntry, or DeleteObject.
class ChunkLoader
{
public:
    static constexpr uint32_t kMaxResources = 16;       ///< tags a loader maps
    static constexpr uint32_t kMaxAttached = 16;        ///< entries attached at once
    static constexpr uint32_t kMaxPending = 16;         ///< chunk interfaces awaiting readiness
    static constexpr uint32_t kBufferAlignment = 16;    ///< bytes

    enum EState
    {
        EState_Idle = 0,
        EState_Reading = 1,     ///< the entry is being read
        EState_Attached = 2,    ///< entries attached, awaiting readiness
        EState_Detached = 3,    ///< entries detached, awaiting readiness
    };

    /// A mapped resource with its chunk interface.
    struct Mapping
    {
        ChunkResource* m_resource = nullptr;
        ChunkInterface* m_chunk = nullptr;
        bool operator==(const Mapping& other) const = default;
    };

    ChunkLoader() = default;
    /// Tells each mapped resource (OnLoaderDestroyed), waits out a read into the buffer, frees the
    /// buffer. It does not detach: owners detach first and poll.
    virtual ~ChunkLoader();
    ChunkLoader(const ChunkLoader&) = delete;
    ChunkLoader& operator=(const ChunkLoader&) = delete;

    /// Resets the loader to idle and maps each resource of [first, last) by its tag (a later
    /// resource of the same tag replaces the earlier one; one without a chunk interface is
    /// skipped). A non-zero buffer size allocates the buffer now (from the allocator when given).
    /// False, with nothing mapped, when the resources carry more than kMaxResources tags or the
    /// loader is still busy; false too when the buffer cannot be had.
    [[nodiscard]] virtual bool Init(ChunkResource* const* first, ChunkResource* const* last, uint32_t bufferSize,
                      BufferAllocator* allocator);
    /// As LoadEntry; the resources are then attached with AttachChunkWithArgument.
    [[nodiscard]] virtual bool LoadEntryWithArgument(uint32_t argument, ChunkArchive* archive, uint32_t entryIndex);
    /// Starts reading the entry into the buffer (made now, or made again when it is too small for
    /// the entry). False, with nothing started, when the loader is busy, the buffer cannot be had,
    /// or the archive refuses the read.
    [[nodiscard]] virtual bool LoadEntry(ChunkArchive* archive, uint32_t entryIndex);
    /// Detaches every attached resource, the last first; their readiness is then awaited.
    virtual void DetachAll();
    /// OnEntryNotified on each attached resource, with the loaded entry's index.
    virtual void NotifyEntry();
    /// OnBeforeDetach on each attached resource.
    virtual void NotifyBeforeDetach();
    /// OnActivate on each attached resource: its data is in use from now on.
    virtual void Activate();
    /// OnDeactivate on each attached resource: its data is no longer in use.
    virtual void Deactivate();
    virtual uint8_t* Buffer() const { return m_buffer; }
    /// Advances the loader; true when it has nothing more to do (the state is then idle). False once,
    /// with nothing attached and the loader idle, when the read failed or the entry is not an inner
    /// archive the loader can dispatch (HasLoadFailed tells).
    virtual bool Poll();
    /// The state is not idle, or resources are attached, or an entry is being read, or a chunk
    /// interface is awaiting readiness.
    virtual bool IsBusy() const;
    /// Idle, no entry being read and nothing awaiting readiness (resources may stay attached).
    virtual bool IsIdle() const;
    virtual bool IsDetaching() const { return m_state == EState_Detached; }

    EState State() const { return m_state; }
    uint32_t BufferSize() const { return m_bufferSize; }
    /// Whether the last load ended without attaching: its read failed or its entry was refused.
    bool HasLoadFailed() const { return m_loadFailed; }
    uint32_t AttachedCount() const { return m_attached.Count(); }
    uint32_t MappedCount() const { return m_resourceByTag.Count(); }

private:
    bool EnsureBuffer(uint32_t size);
    void FreeBuffer();
    bool Dispatch();
    void AddPending(ChunkInterface* chunk);

    EState m_state = EState_Idle;
    FixedPairMap<uint32_t, Mapping, kMaxResources> m_resourceByTag;
    FixedVector<ChunkInterface*, kMaxPending> m_pending;
    FixedVector<Mapping, kMaxAttached> m_attached;
    ChunkArchive* m_archive = nullptr;     ///< the archive whose entry is being read
    uint32_t m_argument = 0;
    bool m_hasArgument = false;
    uint8_t* m_buffer = nullptr;
    uint32_t m_bufferSize = 0;             ///< bytes
    BufferAllocator* m_allocator = nullptr;
    uint32_t m_entryIndex = 0;
    uint32_t m_entrySize = 0;              ///< data bytes of the entry being read: the inner image
    bool m_loadFailed = false;
};
