#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

/// One level of the level list: the names of the files and packages that make it up, its era,
/// start position and the missions it marks complete. Text fields are NUL-terminated and cut to
/// their size.
struct LevelRecord
{
    static constexpr uint32_t kIdBytes = 32;
    static constexpr uint32_t kNameBytes = 64;
    static constexpr uint32_t kMaxCompleteMissions = 20;

    /// Flag bits.
    static constexpr uint32_t kFlagOldLevel = 1u << 0;
    static constexpr uint32_t kFlagPlayerCharacterOnly = 1u << 2;
    static constexpr uint32_t kFlagStartPosition = 1u << 3;   ///< StartPosition was given

    /// Eras.
    static constexpr int32_t kEraThen = 0;
    static constexpr int32_t kEraNow = 1;

    uint32_t m_flags = 0;
    char m_id[kIdBytes] = {};
    char m_layoutFile[kNameBytes] = {};
    char m_baseLifeEvent[kNameBytes] = {};
    char m_mood[kNameBytes] = {};
    char m_spooledVehicles[kNameBytes] = {};
    char m_globalVehicleTextures[kNameBytes] = {};
    char m_characterModels[kNameBytes] = {};
    char m_animations[kNameBytes] = {};
    char m_map[kNameBytes] = {};
    char m_sound[kNameBytes] = {};
    char m_hud[kNameBytes] = {};
    Vector4 m_startPosition{0.0f, 0.0f, 0.0f, 1.0f};
    char m_pauseMenu[kNameBytes] = "GUI\\PAUSETHEN";
    char m_vehicleEditorMenu[kNameBytes] = "GUI\\VEGarageThen";
    char m_vehicleEditorTutorialMenu[kNameBytes] = "GUI\\VETutThen";
    char m_font[kNameBytes] = {};
    char m_trPauseMenu[kNameBytes] = "GUI\\TRPAUSETHEN";
    char m_sky[kNameBytes] = {};
    int32_t m_era = 0;
    char m_lifeSpoolFile[kNameBytes] = {};
    char m_missionTextPackage[kNameBytes] = {};
    uint32_t m_completeMissionCount = 0;
    uint16_t m_completeMissions[kMaxCompleteMissions] = {};
};
