#include "characters/animation/AnimationClipSet.h"

#include "characters/animation/AnimationClipLibrary.h"
#include "characters/animation/AnimationClipReader.h"
#include "core/app/DevReport.h"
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

bool HasPlayableDuration(const AnimationClip& clip)
{
    const float duration = clip.GetDuration();
    return std::isfinite(duration) && duration > 0.0f;
}
} // namespace

AnimationClipSet::AnimationClipSet() : ChunkResource(fourCC("ACLP")) {}

AnimationClipSet::~AnimationClipSet()
{
    if (m_loaded)
        DetachChunk();
}

void AnimationClipSet::AttachChunk(const ChunkArchive& archive, uint32_t entryIndex)
{
    AttachData(archive.EntryData(entryIndex), archive.EntrySize(entryIndex));
}

void AnimationClipSet::AttachData(const uint8_t* data, uint32_t size)
{
    if (m_loaded)
        DetachChunk();
    m_loaded = true;
    AnimationClipReader local;
    AnimationClipReader* reader = GetService<AnimationClipReader>(EWorldService_AnimationClipReader);
    if (reader == nullptr)
        reader = &local;
    reader->Begin(data, size);
    m_id = reader->GetSetId();
    AnimationClipLibrary* const library = Library();
    bool dropped = false;
    for (AnimationClip clip = reader->Next(); !clip.IsNull(); clip = reader->Next())
    {
        if (m_clips.IsFull())
        {
            TAMSOL_DEV_REPORT("The clip set %d holds more than %u clips; the rest are dropped.", m_id,
                              AnimationFormat::kMaxClipsPerSet);
            dropped = true;
            break;
        }
        if (!HasPlayableDuration(clip))
        {
            TAMSOL_DEV_REPORT("The clip 0x%08x of set %d has no playable duration; it is left out.", clip.GetKey(),
                              m_id);
            continue;
        }
        m_clips.PushBack(clip);
        if (library != nullptr)
            library->RegisterClip(clip);
        std::sort(m_clips.begin(), m_clips.end(),
                  [](const AnimationClip& a, const AnimationClip& b) { return a.GetKey() < b.GetKey(); });
    }
    m_complete = !dropped && !reader->Stopped();
    if (reader->Stopped())
        TAMSOL_DEV_REPORT("The clip set %d stops after %u of its %u clips: a clip runs past the entry.", m_id,
                          reader->ReadCount(), reader->Count());
}

void AnimationClipSet::DetachChunk()
{
    m_loaded = false;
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
        const int32_t entry = library->FindEntry(clip.GetKey());
        if (entry != AnimationClipLibrary::kNoEntry && library->GetPinWord(uint32_t(entry)) != 0)
            return true;
    }
    return false;
}
