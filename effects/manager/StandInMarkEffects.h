#pragma once

#include "effects/marks/BulletTracers.h"
#include "effects/marks/SkidMarkStrip.h"
#include "effects/marks/TargetMarkers.h"
#include "render/services/VehicleWheelEffectSeams.h"

#include <cstdint>
#include <memory>
#include <vector>

class RenderView;

/// The effects manager's skid strips, bullet tracers and target markers. The four strips are lent to
/// wheels and go back to a free list where they keep showing their marks.
class StandInMarkEffects
{
public:
    static constexpr int32_t kStripCount = int32_t(Marks::SkidMarkStripResource::kStrips);

    /// Makes the strip resource, the strips (numbers 3, 2, 1, 0 onto the free list), the tracers
    /// and the markers.
    StandInMarkEffects();
    /// Takes every strip back from its holder; releases the tracers', markers' and strips' buffers.
    ~StandInMarkEffects();
    StandInMarkEffects(const StandInMarkEffects&) = delete;
    StandInMarkEffects& operator=(const StandInMarkEffects&) = delete;

    /// The last free strip (reset without clearing) into the slot; else the first lent one that is
    /// idle, taken from its holder; else none.
    void AcquireStrip(EffectOwner owner, SkidMarkStrip** slot);
    /// The strip in the slot back onto the free list; the slot is cleared.
    void ReleaseStrip(SkidMarkStrip** slot);
    /// One world step of the tracers and the markers (the strips' holders drive them).
    void Update();
    /// The tracers and markers, then the strips (lent, then free).
    void Draw(RenderView& view);

    BulletTracers& GetTracers() { return m_tracers; }
    TargetMarkers& GetTargetMarkers() { return m_markers; }
    /// The strips as made (index = strip number) and whether each is lent.
    const Marks::SkidMarkStrip& GetStrip(int32_t number) const { return *m_strips[number]; }
    bool IsStripLent(int32_t number) const;
    int32_t GetLentStripCount() const { return int32_t(m_usedStrips.size()); }
    /// The strips lent to one holder.
    int32_t GetStripsLentTo(EffectOwner owner) const;
    int32_t GetFreeStripCount() const { return int32_t(m_freeStrips.size()); }

private:
    struct LentStrip
    {
        Marks::SkidMarkStrip* m_strip;
        EffectOwner m_owner;
        SkidMarkStrip** m_slot;
    };

    Marks::SkidMarkStripResource m_stripResource;
    std::unique_ptr<Marks::SkidMarkStrip> m_strips[kStripCount];
    std::vector<Marks::SkidMarkStrip*> m_freeStrips;
    std::vector<LentStrip> m_usedStrips;
    BulletTracers m_tracers;
    TargetMarkers m_markers;
};
