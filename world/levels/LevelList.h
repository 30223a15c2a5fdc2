#pragma once

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "core/maths/Vector4.h"
#include "world/levels/LevelData.h"

#include <cstdint>

class RootGameState;

/// Service 79: the level list as the game flow and the level's services ask it, answering from the
/// run's LevelData, with a start position override of its own. The operations on the list itself
/// (reading, selection, start points) are static: the list lives for the whole run, the service
/// only while the front end does.
class LevelList
{
public:
    static constexpr int32_t kEraThen = LevelRecord::kEraThen;
    static constexpr int32_t kEraNow = LevelRecord::kEraNow;
    static constexpr int32_t kNoLevel = LevelData::kNoLevel;

    virtual ~LevelList() = default;

    /// The service's set-up by the root game state that made it.
    virtual void Initialise(RootGameState& root);

    // ---- The service's operations --------------------------------------------------------------
    virtual void ClearStartPositionOverride() { m_hasOverride = false; }
    virtual void SetStartPositionOverride(const Vector4& position);
    /// Makes the level at index current; false, nothing changed, outside the list.
    virtual bool SelectLevel(int32_t index) { return LevelData::Get().SelectLevel(index); }
    virtual int32_t GetEra() const { return LevelData::Get().GetLevelEra(); }
    virtual const char* GetLevelId() const { return LevelData::Get().GetLevelId(); }
    virtual char* CopyLayoutFileName(char* destination) const;
    virtual char* CopyCharacterModels(char* destination) const;
    virtual char* CopyAnimations(char* destination) const;
    virtual char* CopySpooledVehicles(char* destination) const;
    virtual char* CopyGlobalVehicleTextures(char* destination) const;
    virtual char* CopyBaseLifeEvent(char* destination) const;
    /// The override when set; else the level's start point; else (x, 0, z, 1) from the service's
    /// fallback position.
    virtual void GetStartPosition(Vector4& out) const;
    /// The override when set, else the level's start point; false when neither exists.
    virtual bool TryGetStartPosition(Vector4& out) const;
    virtual const char* GetMoodFileName() const { return LevelData::Get().GetLevelMoodName(); }
    virtual const char* GetMapName() const { return LevelData::Get().GetLevelMapName(); }
    virtual const char* GetLifeSpoolFile() const { return LevelData::Get().GetLifeSpoolFile(); }
    virtual const char* GetMissionTextPackage() const { return LevelData::Get().GetMissionTextPackage(); }

    // ---- The run's list ---------------------------------------------------------------------------
    /// Reads the vehicle list, then the level file, unless the list is loaded already.
    static void Load();
    static void Clear() { LevelData::Get().Clear(); }
    static int32_t GetLevelCount() { return LevelData::Get().GetLevelCount(); }
    static int32_t GetCurrentIndex() { return LevelData::Get().GetCurrentIndex(); }
    static int32_t GetForcedStartLevel() { return LevelData::Get().GetForcedStartLevel(); }
    static void SelectNext() { LevelData::Get().SelectNext(); }
    static void SelectPrevious() { LevelData::Get().SelectPrevious(); }
    static const char* GetStartPointName() { return LevelData::Get().GetStartPointName(); }
    static void NextStartPoint() { LevelData::Get().NextStartPoint(); }
    static void PreviousStartPoint() { LevelData::Get().PreviousStartPoint(); }
    static int32_t GetPlayerModelOverride() { return LevelData::Get().GetPlayerModelOverride(); }
    static void SetPlayerModelOverride(int32_t model) { LevelData::Get().SetPlayerModelOverride(model); }

private:
    Vector4 m_override{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_hasOverride = false;
    /// The last fallback of GetStartPosition: a ground position nothing sets.
    float m_fallbackX = 0.0f;
    float m_fallbackZ = 0.0f;
};

TAMSOL_SERVICE_TYPE(EService_LevelList, LevelList);
