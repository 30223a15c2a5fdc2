#pragma once

// MNTYPE_CAMERA_SELECT: a scripted camera for a while. "Camera Type" 1 looks through a look-at
// point, 3 chases the target character's vehicle with the overlays hidden, 4 gives the player's
// camera back, 5 mounts the player at a vehicle's gun; with 1 and 5 the zoom and game speed are
// set too. The node ends after "Duration" (type 5 never by itself); when
// it stops it takes its camera out and puts zoom and game speed back to 1.
#include "missions/graph/MissionNode.h"

#include <cstdint>

class CameraMode;
class EntityInstance;

class CameraSelectNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 287;
    static constexpr int32_t kMountedGunModeType = 86;

    enum ECameraType : int32_t
    {
        ECameraType_LookAtPoint = 1,
        ECameraType_Vehicle = 2,
        ECameraType_Chase = 3,
        ECameraType_Player = 4,
        ECameraType_MountedGun = 5,
    };

    ~CameraSelectNode() override;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override;

    int32_t GetDurationTicks() const { return m_durationTicks; }
    bool HasInstalledMode() const { return m_installed != nullptr; }
    float GetZoom() const { return m_zoom; }
    float GetSpeed() const { return m_speed; }

private:
    void Install(CameraMode* mode);
    /// A chase view of the target character's vehicle, with the overlays and the HUD hidden.
    void InstallChase();
    void SetViewAndSpeed(float zoom, float speed);
    /// Takes the installed mode out and puts zoom and speed back.
    void Restore();

    int32_t m_cameraType = -1;
    EntityInstance* m_target = nullptr;
    int32_t m_vehiclePosition = 0;
    int32_t m_durationTicks = 0;
    int32_t m_blendTicks = 0;
    float m_speed = 1.0f;
    float m_zoom = 1.0f;
    float m_motionBlur = 0.0f;
    int32_t m_ticks = 0;
    CameraMode* m_installed = nullptr;
    bool m_ownsMode = false;
    bool m_changedView = false;
    bool m_overlaysHidden = false;
};
