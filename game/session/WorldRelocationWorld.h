#pragma once

#include "game/session/RelocationSeams.h"

/// The world's services as a respawn or a teleport resets and refreshes them: the current camera,
/// the city streamer's viewer tracker, the short-lived world instances, the litter, the sky, the
/// traffic, the missions and the entities they hold.
/// The others keep the defaults until their services come.
class WorldRelocationWorld final : public RelocationWorld
{
public:
    void ResetCamera() override;
    void UpdateCamera() override;
    void RefreshCameraMatrix() override;
    void UpdateViewerTracker() override;
    void ResetStaticWorldAt(const Vector4& point) override;
    void ResetLitterAt(const Vector4& point) override;
    void RefreshSky() override;
    void RemoveAllTraffic() override;
    void PrePopulateTraffic() override;
    void ReactivateMission(int32_t missionId) override;
    void ForgetTrackedEntities() override;
    void UpdateTrackedEntities() override;
};
