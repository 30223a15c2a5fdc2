/*
 * Turns one archive entry, a count followed by skeleton blocks laid end to end, into an indexed
 * list of loaded skeletons. One walk serves both the check and the attachment, and a single
 * refused block empties the whole list. The skeletons read the entry's bytes in place, so the bank
 * must be detached before those bytes go away.
 */
#include "characters/animation/SkeletonBank.h"

#include "core/files/DataFileReport.h"
#include "core/files/ChunkArchive.h"
#include "core/files/FourCC.h"

using namespace AnimationFormat;

namespace
{
/// Loads every block into `out`; the first fault's text, or null.
const char* LoadBlocks(const uint8_t* data, uint32_t size, std::vector<std::unique_ptr<Skeleton>>* out)
{
    if (data == nullptr || size < kBankHeaderSize)
        return "the skeleton entry has no header";
    const uint32_t count = Read<uint32_t>(data);
    uint32_t at = kBankHeaderSize;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Testing first keeps size - at from wrapping when the count promises more blocks than the
        // bytes hold.
        if (at >= size)
            return Skeleton::FaultText(Skeleton::EFault_Truncated);
        auto skeleton = std::make_unique<Skeleton>();
        const Skeleton::EFault fault = skeleton->Load(data + at, size - at);
        if (fault != Skeleton::EFault_None)
            return Skeleton::FaultText(fault);
        // A block's length is known only after it has loaded, so the next one cannot be found past
        // a refused block.
        at += skeleton->Size();
        if (out != nullptr)
            out->push_back(std::move(skeleton));
    }
    return nullptr;
}
} // namespace

SkeletonBank::SkeletonBank() : ChunkResource(fourCC("UPCB"))
{
}

const char* SkeletonBank::CheckEntry(const uint8_t* data, uint32_t size)
{
    return LoadBlocks(data, size, nullptr);
}

void SkeletonBank::AttachChunk(const ChunkArchive& archive, uint32_t entryIndex)
{
    const uint8_t* const data = archive.EntryData(entryIndex);
    const uint32_t size = archive.EntrySize(entryIndex);
    if (const char* const fault = CheckEntry(data, size))
        ReportLoadedEntry(entryIndex, GetTag(), fault);
    AttachData(data, size);
}

bool SkeletonBank::AttachData(const uint8_t* data, uint32_t size)
{
    m_skeletons.clear();
    if (const char* const fault = LoadBlocks(data, size, &m_skeletons))
    {
        m_skeletons.clear();
        return false;
    }
    return true;
}

void SkeletonBank::DetachChunk()
{
    m_skeletons.clear();
}

const Skeleton* SkeletonBank::GetSkeleton(uint32_t index) const
{
    if (m_skeletons.empty())
        return nullptr;
    return index < m_skeletons.size() ? m_skeletons[index].get() : m_skeletons[0].get();
}
