#pragma once

#include "render/services/VisualEffectSeams.h"

/// A mood for vehicle drawing tests that keeps to itself: beams and flares allowed, blob shadows
/// and no shadow volumes, and lamps at full night lighting once it is night. The program's own mood
/// record is left alone.
class TestMood : public MoodFlags
{
public:
    bool GetVehicleLitInstance() const override { return false; }
    bool GetVehicleHeadlightBeams() const override { return true; }
    bool GetVehicleBlobShadow() const override { return true; }
    bool GetVehicleShadow() const override { return false; }
    bool GetVehicleHeadlightFlares() const override { return true; }
    bool GetVehicleLampBlurs() const override { return false; }
    bool IsNightTime() const override { return m_night; }
    float GetNightTimeLighting() const override { return m_night ? 1.0f : 0.0f; }
    void SetNightTime(bool night) { m_night = night; }

private:
    bool m_night = false;
};
