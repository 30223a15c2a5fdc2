#pragma once

#include "core/files/ConfigTokenizer.h"
#include "core/maths/Vector4.h"
#include "world/levels/LevelRecord.h"

#include <cstdint>
#include <memory>

/// The level list as read from the level file: the table of level records, the start points, the
/// post-processing zoom settings and the selection. One object lives for the whole run (Get);
/// tests and tools may hold their own.
class LevelData
{
public:
    static constexpr const char* kLevelFilePath = "Cities\\Levels.txt";
    static constexpr uint32_t kMaxLevels = 64;
    static constexpr uint32_t kMaxStartPoints = 32;
    static constexpr uint32_t kStartPointNameBytes = 64;
    /// Characters of the CompleteMissions text, its terminator included.
    static constexpr uint32_t kCompleteMissionsBytes = 128;
    static constexpr int32_t kNoLevel = -1;
    static constexpr int32_t kNoStartPoint = -1; ///< the "Default" start point

    /// One entry of the STARTPOINTS block.
    struct StartPoint
    {
        char m_name[kStartPointNameBytes] = {};
        Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    };

    /// The level-wide zoom settings, read in place by the in-game view.
    struct ZoomSettings
    {
        float m_colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        float m_radius = 0.2f;
        float m_shape = 0.0f;
        float m_speedThreshold = 0.5f;
        float m_speedAmount = 1.8f;
        float m_amountOverride = 0.0f;
    };

    /// The run's level list.
    static LevelData& Get();

    LevelData() = default;
    LevelData(const LevelData&) = delete;
    LevelData& operator=(const LevelData&) = delete;

    /// Reads the level file at `path` when the list is not loaded yet; true once it is loaded. A
    /// file that cannot be read or holds an error leaves the list unloaded and empty (each problem
    /// is reported, naming the file), so that a later Load reads it again.
    bool Load(const char* path = kLevelFilePath);
    /// Frees every level record, clears the loaded flag and empties the tables; the selection is kept.
    void Clear();
    /// Everything back to the state after construction (the selection and override included).
    void Reset();

    bool IsLoaded() const { return m_loaded; }
    int32_t GetLevelCount() const { return m_levelCount; }
    int32_t GetCurrentIndex() const { return m_currentIndex; }
    int32_t GetForcedStartLevel() const { return m_forcedStartLevel; }
    /// The level at index, or null outside the table.
    const LevelRecord* GetLevel(int32_t index) const;

    /// Makes the level at index current (its record copied); false, nothing changed, outside the table.
    bool SelectLevel(int32_t index);
    /// The next or previous level, wrapping; nothing changes while the list holds no level.
    void SelectNext();
    void SelectPrevious();
    /// The selected level's record (the defaults while none is held).
    const LevelRecord& Current() const { return m_current; }

    // ---- The current record ------------------------------------------------------------------
    const char* GetLevelId() const { return m_current.m_id; }
    int32_t GetLevelEra() const { return m_current.m_era; }
    const char* GetLevelAnimationsName() const { return m_current.m_animations; }
    const char* GetLevelSoundName() const { return m_current.m_sound; }
    const char* GetLevelHudName() const { return m_current.m_hud; }
    const char* GetLevelPauseMenu() const { return m_current.m_pauseMenu; }
    const char* GetLevelTRPauseMenu() const { return m_current.m_trPauseMenu; }
    const char* GetLevelVEditMenu() const { return m_current.m_vehicleEditorMenu; }
    const char* GetLevelVEditTutorialMenu() const { return m_current.m_vehicleEditorTutorialMenu; }
    const char* GetLevelFontName() const { return m_current.m_font; }
    const char* GetLevelSkyName() const { return m_current.m_sky; }
    const char* GetLevelMapName() const { return m_current.m_map; }
    const char* GetLevelMoodName() const { return m_current.m_mood; }
    /// The mission package of the level.
    const char* GetLifeSpoolFile() const { return m_current.m_lifeSpoolFile; }
    const char* GetMissionTextPackage() const { return m_current.m_missionTextPackage; }
    /// The mission the level loads with itself: its "BaseLifeEvent" as a decimal id; -1 when empty,
    /// not a number or past the 16-bit ids.
    int32_t GetBaseMissionId() const;
    int32_t GetLevelCompleteMissionCount() const { return int32_t(m_current.m_completeMissionCount); }
    /// The n-th mission to mark complete; -1 for an n past the ones the level names.
    int32_t GetLevelCompleteMission(int32_t n) const;
    bool IsOldLevel() const { return (m_current.m_flags & LevelRecord::kFlagOldLevel) != 0; }
    bool IsPlayerCharacterOnly() const { return (m_current.m_flags & LevelRecord::kFlagPlayerCharacterOnly) != 0; }
    /// The current level's own start position (StartPosition given), else the selected start
    /// point's; false when neither exists.
    bool GetLevelStartPoint(Vector4& out) const;

    // ---- Start points --------------------------------------------------------------------------
    int32_t GetStartPointCount() const { return m_startPointCount; }
    /// The n-th start point, or null past the count.
    const StartPoint* GetStartPointEntry(int32_t n) const;
    int32_t GetSelectedStartPoint() const { return m_selectedStartPoint; }
    /// The selected start point's name, "Default" when none is selected.
    const char* GetStartPointName() const;
    /// -1, 0, 1, ..., count - 1, -1 ...; nothing changes while there is no start point.
    void NextStartPoint();
    void PreviousStartPoint();

    int32_t GetPlayerModelOverride() const { return m_playerModelOverride; }
    void SetPlayerModelOverride(int32_t model) { m_playerModelOverride = model; }

    const ZoomSettings& GetZoomSettings() const { return m_zoom; }

private:
    class Reader;

    int32_t m_currentIndex = 0;
    int32_t m_levelCount = 0;
    int32_t m_forcedStartLevel = kNoLevel;
    ZoomSettings m_zoom;
    StartPoint m_startPoints[kMaxStartPoints];
    int32_t m_startPointCount = 0;
    int32_t m_selectedStartPoint = kNoStartPoint;
    int32_t m_playerModelOverride = 0; ///< 0: none
    bool m_loaded = false;
    LevelRecord m_current;
    std::unique_ptr<LevelRecord> m_levels[kMaxLevels];
};
