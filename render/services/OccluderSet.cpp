/*
 * Holds a view of one package's occluders inside the loader's buffer. AttachChunk has the entry
 * checked and keeps the pointers it gets back, GetOccluders and GetBounds read through them, and
 * DetachChunk drops them. Detaching must come before the loader frees its buffer, since the set
 * owns none of those bytes.
 */
#include "render/services/OccluderSet.h"

#include "core/files/ChunkArchive.h"
#include "core/files/ChunkKinds.h"
#include "core/files/DataFileReport.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"

#include <cstring>
#include <string>

void OccluderSet::AttachChunk(const ChunkArchive& archive, uint32_t entryIndex)
{
    if (archive.EntryTag(entryIndex) != ChunkKind::kOccluders)
        return;
    // Read empties its output first, so it is given a local: a refused entry then leaves the
    // members, and whatever was attached before, unchanged.
    OccluderEntry entry;
    m_lastResult = OccluderData::Read(archive.EntryData(entryIndex), archive.EntrySize(entryIndex),
                                      archive.EntryVersion(entryIndex), entry);
    if (m_lastResult != EOccluderData_Ok)
    {
        const std::string reason = "occluders left out (" + std::to_string(archive.EntrySize(entryIndex)) +
                                   " bytes, version " + std::to_string(archive.EntryVersion(entryIndex)) +
                                   "): " + OccluderData::DescribeResult(m_lastResult);
        ReportLoadedEntry(entryIndex, archive.EntryTag(entryIndex), reason.c_str());
        return;
    }
    m_bounds = entry.m_bounds;
    m_count = entry.m_count;
    m_occluders = entry.m_occluders;
}

void OccluderSet::DetachChunk()
{
    m_bounds = nullptr;
    m_count = 0;
    m_occluders = nullptr;
}

uint32_t OccluderSet::GetTag() const
{
    return ChunkKind::kOccluders;
}

void OccluderSet::GetOccluders(uint32_t& count, const OccluderRecord*& occluders) const
{
    count = m_count;
    occluders = m_occluders;
}

bool OccluderSet::GetBounds(float (&out)[4]) const
{
    if (m_bounds == nullptr)
        return false;
    // The 16 bytes fill the four floats of out exactly.
    std::memcpy(out, m_bounds, OccluderData::kBoundsBytes);
    return true;
}

static const StaticRegistration s_registration{[] {
    RegisterObjectType(&CreateOnHeap<OccluderSet>, EObjectType_OccluderSet);
}};
