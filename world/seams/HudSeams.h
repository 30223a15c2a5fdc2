#pragma once

#include <cstdint>

// What the world asks of the HUD, which sits above it: the subtitles of a bank's spoken sample
// and the level's overlays. The HUD registers the hooks when its services register, so the
// world reaches them without linking the HUD; without them the world shows no subtitles and
// loads no overlays.

struct HudHooks
{
    /// Stops the subtitles playing, then takes those of a loaded chunk (the subtitle block and
    /// the UTF-16 text of its string table, kept by the caller until stopped). False when there is
    /// no subtitle player or the chunk cannot be read.
    bool (*m_loadBankSubtitles)(const uint8_t* subtitles, uint32_t subtitleBytes, char16_t* text,
                                uint32_t textBytes) = nullptr;
    /// Stops the subtitles playing.
    void (*m_stopSubtitles)() = nullptr;
    /// Makes the overlay manager when its slot is empty and loads the level's overlays; true when
    /// it made the manager.
    bool (*m_loadLevelOverlays)() = nullptr;
    /// Unloads the level's overlays, and destroys the overlay manager when `destroy`.
    void (*m_endLevelOverlays)(bool destroy) = nullptr;
};

void SetHudHooks(const HudHooks& hooks);
bool LoadBankSubtitles(const uint8_t* subtitles, uint32_t subtitleBytes, char16_t* text, uint32_t textBytes);
void StopSubtitles();
bool LoadLevelOverlays();
void EndLevelOverlays(bool destroy);
