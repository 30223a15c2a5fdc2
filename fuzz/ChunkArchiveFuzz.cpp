// Fuzz target: a chunk archive, attached whole as an image and read streamed through the file slots
// (packed entries expanded in place), each entry also loaded by a chunk loader that dispatches its
// inner archive. Every byte handed out must lie inside the input, an image or a buffer; a refused
// archive or entry is fine, a crash, a hang or an out-of-bounds access is not.
#include "fuzz/FuzzCheck.h"
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkLoader.h"
#include "core/files/ChunkResource.h"
#include "core/time/EventDispatcher.h"
#include "core/files/FileSystem.h"
#include "core/files/FourCC.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "platform/PlatformBackends.h"
#include "platform/null/NullParts.h"
#include "platform/null/MemoryHostFileSystem.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
/// Entries looked at per archive, and the largest buffer made for one, so that a run stays quick.
constexpr uint32_t kMaxEntries = 64;
constexpr uint32_t kMaxBufferBytes = 16u << 20;
/// Polls after which a read or a loader counts as hung.
constexpr int kMaxPolls = 100000;
constexpr int kFileDevices = 35;

volatile uint32_t g_sink = 0;

/// Reads every byte of the entry's data and name, so that the sanitiser sees any that lies outside.
void Touch(const ChunkArchive& archive, uint32_t index)
{
    const DataBounds bounds = archive.EntryBounds(index);
    uint32_t sum = 0;
    for (uint64_t i = 0; i < bounds.Size(); ++i)
        sum += bounds.Data()[i];
    for (const char c : archive.EntryName(index))
        sum += uint8_t(c);
    g_sink = g_sink + sum;
}

/// A resource that reads what it is given and is ready after a poll.
class TouchingResource final : public ChunkResource
{
public:
    explicit TouchingResource(uint32_t tag) : ChunkResource(tag) {}
    void AttachChunk(const ChunkArchive& archive, uint32_t index) override
    {
        Touch(archive, index);
        m_unready = true;
    }
    void DetachChunk() override { m_unready = true; }
    bool IsReady() override
    {
        const bool ready = !m_unready;
        m_unready = false;
        return ready;
    }

private:
    bool m_unready = false;
};

/// The memory file system, the FileSystem service and the slots' devices, made once.
struct Host
{
    Host() : m_backends(MakeNullParts())
    {
        InstallPlatform(&m_backends);
        m_memory = static_cast<MemoryHostFileSystem*>(&m_backends.GetFileSystem());
        m_memory->AddFolder("/fuzz");
        SetService<FileSystem>(EService_FileSystem, &m_fileSystem);
        SetService<EventDispatcher>(EService_EventDispatcher, &m_events);
        Check(m_fileSystem.Init("/fuzz/") && ObjectPool::Reserve(EObjectPool_FileDevices, kFileDevices) != nullptr);
    }

    PlatformBackends m_backends;
    MemoryHostFileSystem* m_memory = nullptr;
    FileSystem m_fileSystem;
    EventDispatcher m_events;
};

void ReadAsImage(const uint8_t* data, size_t size)
{
    // An exactly sized copy: the image ends where the input does.
    std::vector<uint8_t> image(data, data + size);
    ChunkArchive archive;
    if (!archive.AttachImage(image.data(), image.size()))
        return;
    for (uint32_t i = 0; i < archive.EntryCount() && i < kMaxEntries; ++i)
        Touch(archive, i);
}

void ReadStreamed()
{
    ChunkArchive archive;
    if (!archive.OpenStreamed("FUZZ.CHK"))
        return;
    for (uint32_t i = 0; i < archive.EntryCount() && i < kMaxEntries; ++i)
    {
        const uint32_t bufferSize = archive.EntryBufferSize(i);
        if (bufferSize > kMaxBufferBytes)
            continue;
        std::vector<uint8_t> buffer(bufferSize);
        if (archive.LoadEntry(i, buffer.data(), bufferSize, true) == nullptr)
            continue;
        EChunkRead state = EChunkRead_Busy;
        for (int polls = 0; polls < kMaxPolls && state == EChunkRead_Busy; ++polls)
            state = archive.PollRead(buffer.data());
        Check(state != EChunkRead_Busy);
        if (state == EChunkRead_Done)
            Touch(archive, i);
    }
}

void LoadWithLoader()
{
    ChunkArchive archive;
    if (!archive.OpenStreamed("FUZZ.CHK"))
        return;
    TouchingResource first(fourCC("GEPM"));
    TouchingResource second(fourCC("OCGD"));
    TouchingResource third(fourCC("LOCT"));
    ChunkResource* resources[] = {&first, &second, &third};
    ChunkLoader loader;
    Check(loader.Init(resources, resources + 3, 0, nullptr));
    for (uint32_t i = 0; i < archive.EntryCount() && i < kMaxEntries; ++i)
    {
        if (archive.EntryBufferSize(i) > kMaxBufferBytes || !loader.LoadEntry(&archive, i))
            continue;
        int polls = 0;
        while (polls < kMaxPolls && !loader.Poll() && !loader.HasLoadFailed())
            ++polls;
        Check(polls < kMaxPolls);
        loader.NotifyEntry();
        loader.NotifyBeforeDetach();
        loader.DetachAll();
        for (polls = 0; polls < kMaxPolls && !loader.Poll(); ++polls)
        {
        }
        Check(!loader.IsBusy());
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Host host;
    ReadAsImage(data, size);
    host.m_memory->AddFile("/fuzz/FUZZ.CHK", std::vector<uint8_t>(data, data + size));
    host.m_memory->ClearIssuedReads();   // the backend keeps a record of every read
    ReadStreamed();
    LoadWithLoader();
    return 0;
}
