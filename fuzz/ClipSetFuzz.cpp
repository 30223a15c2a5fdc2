// Fuzz target: bytes as an "ACLP" clip set entry attached to a clip set (its clips registered with
// an index of their own keys). Every clip kept lies within the entry and has a playable duration,
// and every one of its tracks samples to finite keys at phases 0, 0.5 and 1.
#include "characters/animation/AnimationClipLibrary.h"
#include "characters/animation/AnimationClipReader.h"
#include "characters/animation/AnimationClipSet.h"
#include "core/files/DataFileReport.h"
#include "core/registry/ServiceTable.h"
#include "fuzz/FuzzCheck.h"

#include <cmath>
#include <vector>

namespace
{
void Quiet(const char*)
{
}

bool FiniteVector(const Vector4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    SetDataReportHook(&Quiet);
    const std::vector<uint8_t> bytes(data, data + size);
    AnimationClipLibrary library;
    ServiceTable[EWorldService_AnimationClipLibrary] = &library;
    {
        AnimationClipSet set;
        set.AttachData(bytes.data(), uint32_t(bytes.size()));
        Check(set.GetClipCount() <= 720);
        for (uint32_t i = 0; i < set.GetClipCount(); ++i)
        {
            const AnimationClip& clip = set.GetClip(i);
            Check(clip.Data() >= bytes.data() && clip.Data() + clip.Size() <= bytes.data() + bytes.size());
            Check(std::isfinite(clip.GetDuration()) && clip.GetDuration() > 0.0f);
            Check(clip.GetBoneMask() < (1u << 22));
            if (i > 0)
                Check(set.GetClip(i - 1).GetKey() <= clip.GetKey());
            uint32_t tracks = 0;
            for (BoneTrack track = clip.GetFirstTrack(); !track.IsNull(); track = clip.GetNextTrack(track))
            {
                Check(track.Data() + track.Size() <= clip.Data() + clip.Size());
                for (const float phase : {0.0f, 0.5f, 1.0f})
                {
                    Quaternion rotation = Quaternion::Identity();
                    Vector4 position(0.0f, 0.0f, 0.0f, 0.0f);
                    track.Sample(phase, rotation, position);
                    Check(FiniteVector(rotation) && FiniteVector(position));
                }
                ++tracks;
            }
            Check(tracks == clip.GetTrackCount());
        }
        set.DetachChunk();
        Check(library.GetRegisteredCount() == 0);
    }
    ServiceTable[EWorldService_AnimationClipLibrary] = nullptr;
    return 0;
}
