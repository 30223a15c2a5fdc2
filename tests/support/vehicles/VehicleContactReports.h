#pragma once

// Contact records made up for a vehicle's side of a contact, for the impact tests and benchmarks.
#include "core/maths/Vector4.h"
#include "physics/world/ContactReport.h"

#include <cstdint>

/// A contact whose frame is the world's axes: side A (the vehicle) touches at `lever` from its
/// body's position, with the surface codes of both sides.
inline ContactReport MakeWorldAxesContact(const Vector4& lever, int32_t ownSurface, int32_t otherSurface)
{
    ContactReport report{};
    for (int32_t axis = 0; axis < 3; ++axis)
    {
        report.m_toWorld[axis] = Vector4{axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f, 0.0f};
        report.m_toContact[axis] = report.m_toWorld[axis];
    }
    report.m_a.m_lever = lever;
    report.m_a.m_surface = ownSurface;
    report.m_b.m_surface = otherSurface;
    return report;
}
