#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class VehicleBody;
struct HandlingBlock;

/// The garage's preview camera: it orbits the vehicle on the turntable, blending over one second
/// from the pose it had to the pose a newly shown vehicle asks for, and is pulled in when the world
/// stands between it and the vehicle.
class GarageTurntable
{
public:
    /// Blend steps per second (one per 120 Hz tick).
    static constexpr float kTickRate = 120.0f;
    /// Handling values of the preview camera: azimuth (degrees), elevation (degrees), distance (m),
    /// look-at height (m).
    static constexpr int32_t kCameraAzimuth = 251;
    static constexpr int32_t kCameraElevation = 252;
    static constexpr int32_t kCameraDistance = 253;
    static constexpr int32_t kCameraHeight = 269;
    static constexpr float kLookAtLift = 0.5f;
    static constexpr float kVehicleLift = 0.8f;

    /// Shows no vehicle in the garage of that index; the pose is the garage's with the default
    /// model's camera values, already reached.
    void Reset(int32_t garage);
    /// Shows the vehicle (null: none) and starts blending toward the pose its model asks for.
    void SetVehicle(VehicleBody* vehicle);
    /// One tick: the blend counts down while a vehicle is shown; the camera is placed.
    void Update();
    const Matrix44& GetCameraMatrix() const { return m_camera; }

    /// The vehicle's turn on its stand and the camera's tilt, in radians, added to the orbit.
    void SetSpin(float radians) { m_spin = radians; }
    float GetSpin() const { return m_spin; }
    void SetTilt(float radians) { m_tilt = radians; }

    VehicleBody* GetVehicle() const { return m_vehicle; }
    int32_t GetGarage() const { return m_garage; }
    float GetBlend() const { return m_blend; }
    /// The pose now: look-at point, azimuth and elevation (degrees) and distance.
    Vector4 GetLookAt() const;
    float GetAzimuth() const;
    float GetElevation() const;
    float GetDistance() const;
    Vector4 GetCameraPosition() const { return m_cameraPosition; }

private:
    struct Pose
    {
        Vector4 m_lookAt{0.0f, 0.0f, 0.0f, 1.0f};
        float m_azimuth = 0.0f;
        float m_elevation = 0.0f;
        float m_distance = 0.0f;
    };

    Pose PoseFor(const HandlingBlock& handling, float lift) const;
    float Mix(float old, float now) const { return old * m_blend + now * (1.0f - m_blend); }
    /// The camera's distance after the ray from the look-at point toward it meets the world.
    static float PullIn(const Vector4& from, const Vector4& direction, float distance);

    VehicleBody* m_vehicle = nullptr;
    int32_t m_garage = 0;
    Pose m_old;
    Pose m_new;
    float m_blend = 0.0f;
    float m_spin = 0.0f;
    float m_tilt = 0.0f;
    Vector4 m_cameraPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Matrix44 m_camera = Matrix44::Identity();
};
