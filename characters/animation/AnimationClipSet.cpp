/*
 * Loads the clips of one streamed set into an array sorted by key and registers them with the clip
 * library when there is one. AttachData pulls clips from the reader until it answers null;
 * DetachChunk takes them out of the library again. The clips point into the entry's bytes, so the
 * set must be detached while those are still in place.
 */
#include "characters/animation/AnimationClipSet.h"

#include "characters/animation/AnimationClipLibrary.h"
#include "characters/animation/AnimationClipReader.h"
#include "core/files/DataFileReport.h"
#include "core/files/ChunkArchive.h"
#include "core/files/FourCC.h"
#include "core/registry/ServiceTable.h"

#include <algorithm>
#include <cmath>

namespace
{
AnimationClipLibrary* Library()
{
    return GetService<AnimationClipLibrary>(EWorldService_AnimationClipLibrary);
}

// Zero, negative, infinite and NaN durations all fail. AnimInstance divides by the duration and
// wraps time by it.
bool HasPlayableDuration(const AnimationClip& clip)
{
    const float duration = clip.GetDuration();
    return std::isfinite(duration) && duration > 0.0f;
}
} // namespace

AnimationClipSet::AnimationClipSet() : ChunkResource(fourCC("ACLP"))
{
}

AnimationClipSet::~AnimationClipSet()
{
    // Without this the library would keep clips that belong to a set that is gone.
    if (m_loaded)
        DetachChunk();
}

void AnimationClipSet::AttachChunk(const ChunkArchive& archive, uint32_t entryIndex)
{
    AttachData(archive.EntryData(entryIndex), archive.EntrySize(entryIndex));
    if (m_fault != nullptr)
        ReportLoadedEntry(entryIndex, GetTag(), m_fault);
}

void AnimationClipSet::AttachData(const uint8_t* data, uint32_t size)
{
    // The old clips must leave the library before the array is filled again.
    if (m_loaded)
        DetachChunk();
    m_loaded = true;
    m_fault = nullptr;
    AnimationClipReader local;
    AnimationClipReader* reader = GetService<AnimationClipReader>(EWorldService_AnimationClipReader);
    // Without the service a local reader does the same work. The service's cursor is shared, and
    // Begin restarts it, so two loads must not be interleaved.
    if (reader == nullptr)
        reader = &local;
    reader->Begin(data, size);
    m_id = reader->GetSetId();
    AnimationClipLibrary* const library = Library();
    bool dropped = false;
    for (AnimationClip clip = reader->Next(); !clip.IsNull(); clip = reader->Next())
    {
        // Tested only once a further clip has been read, so a set that exactly fills the array is
        // not a fault.
        if (m_clips.IsFull())
        {
            m_fault = "holds more than 720 clips; the rest are dropped";
            dropped = true;
            break;
        }
        if (!HasPlayableDuration(clip))
        {
            m_fault = "holds a clip without a playable duration; it is left out";
            continue;
        }
        // The array stays sorted by key: each clip goes in after those of lower or equal keys.
        AnimationClip* const at =
            std::upper_bound(m_clips.begin(), m_clips.end(), clip.GetKey(),
                             [](NameKey key, const AnimationClip& c) { return key < c.GetKey(); });
        // With keys 3, 7, 9 a new 7 goes in before the 9. Both clips of a repeated key stay in
        // this array, though the library takes only one of them.
        m_clips.OpenGapAt(at);
        *at = clip;
        if (library != nullptr)
            library->RegisterClip(clip);
    }
    // A clip left out for its duration does not make the set incomplete; only a full array or an
    // early stop does.
    m_complete = !dropped && !reader->Stopped();
    // Set last, so it replaces a fault noted in the loop: one text is kept for the report.
    if (reader->Stopped())
        m_fault = "holds a clip that runs past the entry; the clips from it on are left out";
}

void AnimationClipSet::DetachChunk()
{
    m_loaded = false;
    // Runs before the array is cleared, and reads each clip's key from the entry's bytes.
    if (AnimationClipLibrary* const library = Library())
        for (const AnimationClip& clip : m_clips)
            library->UnregisterClip(clip);
    m_clips = {};
    m_id = kNoSet;
}

bool AnimationClipSet::ContainsPinnedClip() const
{
    const AnimationClipLibrary* const library = Library();
    if (library == nullptr)
        return false;
    for (const AnimationClip& clip : m_clips)
    {
        // The pin word belongs to the index entry, not to the clip, so a clip whose key the index
        // lacks counts as not pinned.
        const int32_t entry = library->FindEntry(clip.GetKey());
        if (entry != AnimationClipLibrary::kNoEntry && library->GetPinWord(uint32_t(entry)) != 0)
            return true;
    }
    return false;
}
