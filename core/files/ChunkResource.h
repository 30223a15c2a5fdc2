#pragma once

#include <cstdint>

class ChunkArchive;

/// The chunk side of a ChunkResource: what a ChunkLoader calls to hand over the entries of the tag
/// the resource accepts, and to take them back.
class ChunkInterface
{
public:
    /// As AttachChunk, for a load that carries a 32-bit argument; does nothing unless overridden.
    virtual void AttachChunkWithArgument(uint32_t argument, const ChunkArchive& archive, uint32_t entryIndex);
    /// The entry is in memory: the resource keeps what it needs of it (its data and size, read in
    /// place through ChunkArchive::EntryBounds) but never the archive, which may be a temporary.
    virtual void AttachChunk(const ChunkArchive& archive, uint32_t entryIndex) = 0;
    /// The entry's memory is about to go; the resource lets go of it (perhaps over several polls).
    virtual void DetachChunk() = 0;
    /// Whether the last attach or detach has finished; true unless overridden.
    virtual bool IsReady();
    /// The tag word of the entries the resource accepts.
    virtual uint32_t GetTag() const = 0;
    virtual ~ChunkInterface() = default;
};

/// A resource that chunk loaders attach entries to. Each subsystem's chunk kinds derive from it and
/// override the chunk interface; the tag is fixed when the resource is made.
class ChunkResource : public ChunkInterface
{
public:
    explicit ChunkResource(uint32_t tag) : m_tag(tag) {}
    ~ChunkResource() override = default;

    /// The chunk interface, or null for a resource that takes no chunks (a loader skips it).
    virtual ChunkInterface* GetChunkInterface() { return this; }
    /// The loader that mapped this resource is being destroyed; `chunk` is the loader's own
    /// reference to the chunk interface.
    virtual void OnLoaderDestroyed(ChunkInterface*& chunk);
    /// The loader's owner announces the loaded entry (ChunkLoader::NotifyEntry).
    virtual void OnEntryNotified(ChunkInterface* chunk, uint32_t entryIndex);
    /// The loader is about to detach its resources (ChunkLoader::NotifyBeforeDetach).
    virtual void OnBeforeDetach(ChunkInterface* chunk);
    /// The loader's owner puts the attached data in use (ChunkLoader::Activate); nothing unless
    /// overridden.
    virtual void OnActivate(ChunkInterface* chunk);
    /// The loader's owner takes the attached data out of use (ChunkLoader::Deactivate).
    virtual void OnDeactivate(ChunkInterface* chunk);

    uint32_t GetTag() const final { return m_tag; }

private:
    uint32_t m_tag;
};
