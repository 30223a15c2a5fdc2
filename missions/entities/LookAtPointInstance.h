#pragma once

// A camera point: a camera mode a mission makes to look from a point or an instance, or at one;
// the nodes that select cameras take the mode from it.
#include "missions/entities/MissionEntity.h"

class CameraMode;

class LookAtPointInstance final : public MissionEntity<EntityInstance, EEntityTypeId_LookAtPoint>
{
public:
    /// A character looked at is looked at this far above its position.
    static constexpr float kCharacterEyeHeight = 1.8f;

    ~LookAtPointInstance() override;
    EntityInstance* Create(const PropertyReader& block, uint32_t actorWord, uint32_t userWordA, uint32_t userWordB,
                           MissionInstance* mission) override;
    /// Makes the camera mode its references call for: riding on "Attach To" (81), fixed at the
    /// placement (82) or at the placement watching "Look At" (83).
    bool Activate() override;
    /// Deletes the mode made; nothing when none was.
    void Deactivate() override;
    CameraMode* GetCameraMode() const { return m_mode; }
    int32_t GetCameraModeType() const { return m_modeType; }

private:
    CameraMode* MakeMode();

    Matrix44 m_matrix = Matrix44::Identity();
    EntityInstance* m_attached = nullptr;
    EntityInstance* m_lookAt = nullptr;
    CameraMode* m_mode = nullptr;
    int32_t m_modeType = 0;
    bool m_active = false;
};
