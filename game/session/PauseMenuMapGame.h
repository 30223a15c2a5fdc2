#pragma once

#include "ui/hud/PauseMapOverlay.h"

/// The game as the pause map sees it: whether the player may be teleported (no mission, not
/// pursued, standing or seated), the player's place and health, and the teleport itself through
/// the play state's TeleportState. Installed for the life of the pause menu handler.
class PauseMenuMapGame final : public PauseMapGame
{
public:
    PauseMenuMapGame();
    ~PauseMenuMapGame() override;
    PauseMenuMapGame(const PauseMenuMapGame&) = delete;
    PauseMenuMapGame& operator=(const PauseMenuMapGame&) = delete;

    bool MayTeleport() const override;
    bool IsPlayerAlive() const override;
    bool GetPlayerPosition(Vector4& out) const override;
    bool IsTeleportUnderWay() const override;
    void StartTeleport(const Vector4& destination, bool fade) override;
    void TakePointerMovement(float& x, float& y) override;
    float GetPointerSensitivity() const override;
    /// The progress tree's current mission text: its entry of a loaded text table, or its plain
    /// string.
    const char16_t* GetCurrentMissionText() const override;
    /// Clears the pointer movement added up for the map (outside the map page).
    static void ClearPointerMovement();

private:
    static constexpr int kNameChars = 48;
    /// A plain mission name widened for the map.
    mutable char16_t m_name[kNameChars] = {};
};
