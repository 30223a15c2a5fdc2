#pragma once

#include <cstdint>

/// The groups of surface ids the wheel effects and the impact effects read, as one table.
struct SurfaceGroups
{
    enum EGroup : uint32_t
    {
        /// A car's tyres smoke on it.
        EGroup_CarSmoke = 0x01,
        /// A motorbike's tyre smokes on it.
        EGroup_BikeSmoke = 0x02,
        /// Wheels throw up dust on it.
        EGroup_Dusty = 0x04,
        /// Wheels throw up water on it (spray and the third dust emitter).
        EGroup_Wet = 0x08,
        /// Heavy dust: the first emitter runs at speed or in a slide alone.
        EGroup_HeavyDust = 0x10,
        /// No impact effect (sparks, debris) starts on it.
        EGroup_NoImpactEffect = 0x20,
    };

    /// Whether the surface id belongs to the group; no id outside 0-71 (among them -1) belongs to any.
    static bool Has(int32_t surface, EGroup group);
};
