#pragma once

#include "core/registry/ServiceTypes.h"

#include <cstdint>

class RootGameState;

/// The list of levels, at its least behaviour: two levels, 0 "Now", forced at start, and 1 "Then".
/// The level data is one process-wide record (the static level record) that the operations read
/// and write; the service object (79) lives with the root game state. Reading the real list from
/// "Cities\Levels.txt" comes with the level loader.
class LevelList
{
public:
    /// Eras of a level.
    static constexpr int kEraThen = 0;
    static constexpr int kEraNow = 1;
    static constexpr int kMaxLevels = 64;
    static constexpr int kNoLevel = -1;

    /// One level of the record.
    struct Level
    {
        const char* m_name;
        int m_era;
        const char* m_missionPackage;
    };

    /// The static level record.
    struct Record
    {
        Level m_levels[kMaxLevels] = {};
        int m_count = 0;
        int m_current = 0;
        int m_forcedStart = kNoLevel;
        int m_playerModelOverride = 0;   ///< 0: the era's own player model
        bool m_loaded = false;
    };

    virtual ~LevelList() = default;

    /// The service's set-up by the root game state that made it.
    virtual void Initialise(RootGameState& root);

    /// Fills the static record once; later calls change nothing.
    static void Load();
    /// Empties the static record.
    static void Clear();
    static Record& GetRecord();

    static int GetLevelCount();
    /// The level started at once when the game starts, or kNoLevel.
    static int GetForcedStartLevel();
    /// Makes `index` current; false (nothing changed) for a number that is no level of the list.
    static bool SelectLevel(int index);
    static int GetCurrentIndex();
    /// The current level's era: kEraThen or kEraNow.
    static int GetEra();
    static int GetPlayerModelOverride();
    static void SetPlayerModelOverride(int model);
    /// The current level's mission package file.
    static const char* GetMissionPackageName();
};

TAMSOL_SERVICE_TYPE(EService_LevelList, LevelList);
