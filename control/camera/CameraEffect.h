#pragma once

#include <cstdint>

class ScreenQuad;

/// How a camera effect advances: with the world step (it stands still while the world is paused or
/// frozen) or with the camera effect manager's own 120 Hz tick (it keeps running meanwhile).
enum ECameraEffectKind : uint8_t
{
    ECameraEffectKind_WorldStep = 0,
    ECameraEffectKind_RealTime = 1,
};

/// A full-screen effect played in one of the camera effect manager's slots: a fade, a flash. The
/// manager copies the record into its slot, so an effect is at most kMaxBytes and copyable.
class CameraEffect
{
public:
    static constexpr uint32_t kMaxBytes = 64;

    virtual ~CameraEffect() = default;

    /// One 120 Hz update; false when the effect has ended and is to be released.
    virtual bool Update() = 0;
    /// Draws the effect with the manager's quad.
    virtual void Draw(ScreenQuad& quad) = 0;

protected:
    CameraEffect() = default;
    CameraEffect(const CameraEffect&) = default;
    CameraEffect& operator=(const CameraEffect&) = default;
};
