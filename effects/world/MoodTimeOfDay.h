#pragma once

#include "core/files/ConfigTokenizer.h"
#include "core/time/Job.h"
#include "effects/world/LightingSettings.h"
#include "effects/world/TimeOfDayClock.h"
#include "render/services/VisualEffectSeams.h"

#include <cstdint>

/// The time of day of a level (service 178; it is the game's `TimeOfDay`): the clock, the moods of its mood list and the current
/// blend of the two moods around the hour.
class MoodTimeOfDay final : public TimeOfDay, public Job
{
public:
    /// The most mood blocks a mood list holds (one per name); later blocks are ignored.
    static constexpr int32_t kMaxMoods = 10;
    static constexpr int32_t kMoodSlots = 12;
    /// The start-hour switch: an hour 0-23 that replaces the file's starting hour.
    static constexpr const char* kHourVariable = "TAMSOL_HOUR";
    static constexpr int32_t kRewardNightNight = 8;
    static constexpr int32_t kRewardShortestDay = 9;
    /// The clock's time while the night-night reward holds it (02:30).
    static constexpr double kNightNightSeconds = 9000.0;

    MoodTimeOfDay();
    ~MoodTimeOfDay() override;

    void Initialise(const char* moodFile) override;
    /// Parses the mood list once (the job's one step); always finished.
    bool Poll() override;
    void ApplyStartTime() override;
    void Update() override;
    void PushRenderParameters(RenderView& view) override;
    /// The step from the rate, twenty times as long while the shortest-day reward is on.
    void UpdateRate() override;
    double GetTimeSeconds() const override { return m_clock.m_seconds; }
    void SetTimeSeconds(double seconds) override { m_clock.SetSeconds(seconds); }
    const TimeOfDayClock& GetClock() const { return m_clock; }
    /// The current record's values to the mood switches, the effects and the light gatherer.
    void PushMoodValues();

    bool IsNightTime() const override { return m_current.m_nightTime; }
    float GetNightTimeLighting() const override { return m_current.m_nightTimeLighting; }
    Vector4 GetShadowVector() const override { return m_current.m_shadowVector; }
    Vector4 GetSunDirection() const override { return m_current.m_sunDirection; }
    Vector4 GetAmbientColour() const override { return m_current.m_lightAmbientColour; }
    Vector4 GetDirectionalColour() const override { return m_current.m_lightDirectionalColour; }
    Vector4 GetNearWaterColour() const override { return m_current.m_nearWaterColour; }
    Vector4 GetSunMoonColour() const override { return m_current.m_sunMoonColour; }
    Vector4 GetGlowColour() const override { return m_glowColour; }
    Vector4 GetParticleColour() const override { return m_current.m_particleColour; }
    const Vector4& GetDirectionalVector() const { return m_current.m_lightDirectionalVector; }

    const LightingSettings& GetCurrent() const { return m_current; }
    const LightingSettings& GetNext() const { return m_next; }
    const LightingSettings& GetMood(int32_t index) const { return m_moods[index]; }
    int32_t GetMoodCount() const { return m_moodCount; }
    /// The lighting file a mood names ("" for none).
    const char* GetMoodFile(int32_t index) const { return m_files[index].m_name; }
    int32_t GetStartHour() const { return m_startHour; }
    float GetRate() const { return m_rate; }
    float GetStep() const { return m_step; }
    /// The weight of the last blend, and the pair it blended (-1 when no pair held the hour).
    float GetWeight() const { return m_weight; }
    int32_t GetPair() const { return m_pair; }
    /// Runs the lighting files' reads now (for callers without a job queue).
    void ParsePendingLightingFiles();

private:
    /// A mood's lighting file waiting to be parsed into its slot.
    struct LightingFileJob final : Job
    {
        bool Poll() override;
        ConfigTokenizer m_text;
        LightingSettings* m_target = nullptr;
        bool m_pending = false;
        char m_name[128] = {};
    };

    void ParseMoodList();
    void LoadLighting(int32_t slot, const char* file);
    /// The first pair of moods that holds the clock's hour, with its weight; false when none does.
    bool FindPair(int32_t& pair, float& g) const;
    Vector4 CameraForward() const;

    ConfigTokenizer m_text;
    bool m_parsed = false;
    TimeOfDayClock m_clock;
    float m_step = 4.0f;
    int32_t m_startHour = 13;
    float m_rate = 60.0f;
    LightingSettings m_moods[kMoodSlots];
    LightingFileJob m_files[kMoodSlots];
    int32_t m_moodCount = 0;
    LightingSettings m_next;
    LightingSettings m_current;
    Vector4 m_glowColour{1.0f, 1.0f, 1.0f, 1.0f};
    float m_weight = 0.0f;
    int32_t m_pair = -1;
};
