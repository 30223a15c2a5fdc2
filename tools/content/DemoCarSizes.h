#pragma once

#include "tools/content/DemoVehicleData.h"

#include <cstdint>

/// The sizes of the demo's cars, in one place: the car model generator lays out every car's body
/// boxes, wheels, glass, collision box, hinges, lamps and camera anchors from its row, and the
/// tests read the same rows. Metres, in the car's frame (x across, y up, z forward; the origin at
/// the underside of the chassis box, where the wheels' centres lie).
namespace DemoVehicleData
{
/// One car's size.
struct CarSize
{
    /// The body's length and width, bumpers and mirrors left out: the collision box's.
    float m_length;
    float m_width;
    /// The roof's top above the chassis underside; everything between scales with it.
    float m_height;
    /// The distance between the axles and between the wheel mounts across, and the wheels' radius.
    float m_wheelbase;
    float m_track;
    float m_wheelRadius;
    /// The roof panel's length back from its front edge over the windscreen.
    float m_roofLength;
    /// The top of the rear shell under the boot lid (a van's rises to its roof).
    float m_rearDeckHeight;
};

/// The demo car (the player's and the parked car); the laid-out pieces of the generator are its.
inline constexpr CarSize kDemoCarSize{4.4f, 1.8f, 1.25f, 2.8f, 1.5f, 0.35f, 1.6f, 0.75f};
/// The traffic's saloon: a little longer and lower, its boot deck lower too.
inline constexpr CarSize kDemoSaloonSize{4.7f, 1.8f, 1.15f, 2.95f, 1.5f, 0.35f, 1.7f, 0.7f};
/// The traffic's van: longer, wider and taller, its roof running back to the rear shell, which
/// rises to the roof: a box behind the cab.
inline constexpr CarSize kDemoVanSize{5.0f, 1.9f, 1.75f, 3.1f, 1.6f, 0.38f, 2.24f, 1.7f};
/// The police's heavy van: longer, wider and taller than the traffic's, boxed behind the cab.
inline constexpr CarSize kPoliceVanSize{5.6f, 2.0f, 1.95f, 3.4f, 1.7f, 0.4f, 2.5f, 1.9f};
/// The race car the garage stores: longer, wider and lower than the demo car, on bigger wheels.
inline constexpr CarSize kDemoRacerSize{4.6f, 1.9f, 1.1f, 2.9f, 1.6f, 0.36f, 1.3f, 0.7f};

/// The size of a car the generator builds, by model id.
constexpr const CarSize& CarSizeOf(uint16_t id)
{
    switch (id)
    {
    case kDemoSaloon:
        return kDemoSaloonSize;
    case kDemoVan:
        return kDemoVanSize;
    case kPoliceVan:
        return kPoliceVanSize;
    case kGarageRacer:
        return kDemoRacerSize;
    default:
        return kDemoCarSize;
    }
}
} // namespace DemoVehicleData
