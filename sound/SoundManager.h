#pragma once

#include "core/maths/Matrix44.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "core/time/Job.h"

#include <cstdint>
#include <memory>
#include <string>

class EffectSounds;
class SoundSystem;

/// The in-game audio hub (service 95): reads the game's sound rules, makes the game audio
/// services with their blocks of it, takes the level's banks, runs the services once per world
/// step and hands the camera to the sound system as the listener.
class SoundManager : public Job
{
public:
    /// What the manager needs of the current level: its era (0 past, 1 present) and the name of its
    /// vehicle sound file (or null). The level code installs the source; without one the era is 0.
    struct LevelSoundInfo
    {
        int m_era = 0;
        const char* m_vehicleSoundFile = nullptr;
    };
    using LevelSoundSource = LevelSoundInfo (*)();
    static void SetLevelSoundSource(LevelSoundSource source);

    static constexpr int kMaxBankList = 64;

    SoundManager();
    ~SoundManager() override;
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    /// Starts reading the game data file and makes the services. A file missing, empty, cut or
    /// damaged is named once on the data report; the services keep what is whole of it.
    virtual void Initialise(const char* path);
    bool Poll() override;
    /// One world step; `inPlay` false stops the play sounds.
    virtual void Update(int inPlay);
    void SetListener(const Matrix44& matrix, const Vector4& velocity);
    void SetFrequencyScale(float scale);
    void Pause();
    void Resume();
    virtual void StopAll();
    virtual void FlushBankRequests();
    virtual void Shutdown();

    bool IsInitialised() const { return m_initialised; }
    bool IsPaused() const { return m_paused; }
    /// The sounds of the running particle effects (null before Initialise and after Shutdown).
    const EffectSounds* GetEffectSounds() const { return m_effects.get(); }
    /// Whether the manager holds the game's sound rules.
    bool HasGameData() const { return m_image != nullptr; }
    int GetStepCounter() const { return m_counter; }
    float GetFrequencyScale() const { return m_frequencyScale; }
    /// The banks this manager holds references on, and how many.
    const uint16_t* GetTakenBanks() const { return m_taken; }
    int GetTakenCount() const { return m_takenCount; }

private:
    void TakeBanks();
    void ReleaseBanks();
    void StopPlaySounds();
    void FreeImage();
    /// Names the game data file on the data report, with why.
    void ReportGameData(const char* reason) const;

    Matrix44 m_listener = Matrix44::Identity();
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 1.0f};
    std::unique_ptr<uint8_t[]> m_image;
    uint32_t m_imageSize = 0;   ///< the file's own bytes (the image is padded to whole blocks)
    std::string m_path;          ///< the game data file's game path
    int m_fileSlot = -1;
    bool m_reading = false;
    bool m_queued = false;
    std::unique_ptr<EffectSounds> m_effects;
    int m_counter = 0;
    float m_frequencyScale = 1.0f;
    bool m_paused = false;
    bool m_initialised = false;
    bool m_wasFrozen = false;
    bool m_servicesMade = false;
    uint16_t m_taken[3 * kMaxBankList] = {};
    int m_takenCount = 0;
};

TAMSOL_SERVICE_TYPE(EService_SoundManager, SoundManager);
