/*
 * Runs a level's clock and turns the hour into lighting. Initialise loads the mood list and queues
 * the object as a job; its Poll fills one slot per mood block and gives each named lighting file a
 * job that parses into that slot, or runs the work at once where no queue takes it. Update then
 * advances the clock, finds the two moods around the hour and blends them into m_current, the
 * record that the getters, PushMoodValues and PushRenderParameters read. PushRenderParameters
 * changes no mood, so it shows whatever the last Update or Initialise left.
 */
#include "effects/world/MoodTimeOfDay.h"

#include "core/app/seams/PlayerRewardQuery.h"
#include "core/files/DataFileReport.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/JobQueue.h"
#include "render/core/RenderParameters.h"
#include "render/core/RenderView.h"
#include "render/core/ViewLighting.h"
#include "vehicles/bodies/VehicleDamageServices.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelServiceSeams.h"
#include "world/seams/PresentationSeams.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{
/// The mood names, given to the mood blocks in the order of the file.
constexpr const char* kMoodNames[MoodTimeOfDay::kMaxMoods] = {
    "Day beginning",   "Day Early",   "Day",   "Late Day",   "End Day",
    "Night Beginning", "Night Early", "Night", "Night Late", "Night End"};

constexpr float kWorldStepSeconds = 1.0f / 120.0f;
constexpr float kDefaultRate = 60.0f;
constexpr int32_t kMoodFileChars = 128;
constexpr int32_t kWordChars = 32;

// Without a reward service every reward counts as locked.
bool RewardUnlocked(int32_t reward)
{
    const PlayerRewardQuery* const rewards = VehicleDamageServices::GetRewards();
    return rewards != nullptr && rewards->IsRewardUnlocked(reward);
}

JobQueue* Jobs()
{
    return GetService<JobQueue>(EService_JobQueue);
}

/// The start-hour switch's hour, or -1 when it is not set to a whole number 0-23.
int32_t SwitchedHour()
{
    const char* const value = std::getenv(MoodTimeOfDay::kHourVariable);
    if (value == nullptr || *value == '\0')
        return -1;
    char* end = nullptr;
    const long hour = std::strtol(value, &end, 10);
    // The whole text must be a number: "7" gives 7, while "7x" stops at the x and "24" is out of
    // range, so both give -1.
    return *end == '\0' && hour >= 0 && hour <= 23 ? int32_t(hour) : -1;
}

// Scales x, y and z to length 1 and clears w. A zero vector stays zero instead of being divided by
// its length.
void NormaliseDirection(Vector4& v)
{
    const float length = Vector4{v.x, v.y, v.z, 0.0f}.Length3();
    v = length > 0.0f ? Vector4{v.x / length, v.y / length, v.z / length, 0.0f} : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
}

// The typed parameters go out in the kind the renderer reads for their number.
void SendFloat(int32_t id, float value)
{
    // Where the renderer holds the number as a vector, the value goes out in x of a full one; the
    // address of a lone float would be read past its end.
    const Vector4 vector{value, 0.0f, 0.0f, 0.0f};
    const bool asVector = GetRenderParameterKind(id) == ERenderParameterKind_Vector4 ||
                          GetRenderParameterKind(id) == ERenderParameterKind_Vector3;
    GetRenderParameterBlock().SetRenderParameter(id, asVector ? static_cast<const void*>(&vector) : &value);
}

void SendVector(int32_t id, const Vector4& value)
{
    GetRenderParameterBlock().SetRenderParameter(id, &value);
}

void SendFlag(int32_t id, bool on)
{
    // The pointer must lead to a value of the width the renderer reads, hence one byte or a 32-bit
    // word.
    const uint8_t byte = on ? 1 : 0;
    const int32_t word = on ? 1 : 0;
    GetRenderParameterBlock().SetRenderParameter(
        id, GetRenderParameterKind(id) == ERenderParameterKind_Byte ? static_cast<const void*>(&byte) : &word);
}

// The comparison is exact, so a colour that differs from the marker in any component counts as
// given.
bool IsNoFadeColour(const Vector4& v)
{
    const Vector4& none = LightingSettings::kNoDirectionalFadeColour;
    return v.x == none.x && v.y == none.y && v.z == none.z && v.w == none.w;
}
} // namespace

// The text is freed and the flag cleared whether or not anything was parsed, so a second call
// leaves the mood alone.
bool MoodTimeOfDay::LightingFileJob::Poll()
{
    if (m_pending && m_target != nullptr)
        m_target->ParseKeys(m_text);
    m_text.FreeBuffer();
    m_pending = false;
    return true;
}

MoodTimeOfDay::MoodTimeOfDay()
{
    m_clock.SetSeconds(13.0f * 3600.0f);
}

MoodTimeOfDay::~MoodTimeOfDay()
{
    // The queue was handed pointers to this object and to its file jobs, so they are taken back
    // before the memory goes.
    if (JobQueue* jobs = Jobs())
    {
        (void)jobs->Withdraw(this);
        for (LightingFileJob& file : m_files)
            (void)jobs->Withdraw(&file);
    }
}

void MoodTimeOfDay::Initialise(const char* moodFile)
{
    m_clock.SetSeconds(13.0f * 3600.0f);
    m_startHour = 13;
    m_rate = kDefaultRate;
    m_step = 4.0f;
    m_moodCount = 0;
    // Poll parses only while this is false and the mood count is zero, so both are reset before
    // the job is added.
    m_parsed = false;
    m_pair = -1;
    m_weight = 0.0f;
    m_glowColour = Vector4{1.0f, 1.0f, 1.0f, 1.0f};
    for (LightingSettings& mood : m_moods)
        mood = LightingSettings{};
    m_text.FreeBuffer();
    // Without its mood list the level keeps the default lighting all day.
    if (moodFile != nullptr && *moodFile != '\0' && m_text.LoadFile(moodFile) == nullptr)
        ReportUnopenedDataFile(moodFile);
    JobQueue* const jobs = Jobs();
    if (jobs == nullptr || !jobs->AddJob(this))
        (void)Poll();
    // A queued list may not be parsed yet, in which case this copies the default lighting; Update
    // replaces it once a pair of moods holds the hour.
    m_current = m_moods[0];
    m_current.m_sunDirection = m_current.m_lightDirectionalVector;
    NormaliseDirection(m_current.m_sunDirection);
    NormaliseDirection(m_current.m_lightDirectionalVector);
    NormaliseDirection(m_current.m_shadowVector);
}

bool MoodTimeOfDay::Poll()
{
    if (!m_parsed && m_moodCount == 0)
        ParseMoodList();
    return true;
}

void MoodTimeOfDay::ParseMoodList()
{
    // Set before reading, so that a list with no mood blocks is not parsed again by a later Poll.
    m_parsed = true;
    const char* cursor = m_text.Buffer();
    // A first block without START or MOOD begins at midnight with the default lighting.
    int32_t start = 0;
    char file[kMoodFileChars] = {};
    if (cursor != nullptr)
    {
        (void)m_text.SkipBlanks(cursor);
        char word[kWordChars];
        while (m_text.ReadWord(cursor, word, sizeof(word)))
        {
            if (strcasecmp(word, "TIME") == 0)
            {
                float hours = 0.0f;
                // TIME 13.5 puts the clock at 48600 seconds but the start hour at 13, and
                // ApplyStartTime goes by the whole hour.
                if (m_text.ReadFloat(cursor, hours) && std::isfinite(hours) && hours >= 0.0f && hours < 24.0f)
                {
                    m_startHour = int32_t(hours);
                    m_clock.SetSeconds(double(hours) * 3600.0);
                }
            }
            else if (strcasecmp(word, "RATE") == 0)
            {
                float rate = 0.0f;
                // UpdateRate divides by the rate, so zero and negative values are refused and the
                // earlier rate stays.
                if (m_text.ReadFloat(cursor, rate) && std::isfinite(rate) && rate > 0.0f)
                    m_rate = rate;
            }
            else if (strcasecmp(word, "MOOD") == 0)
            {
                char name[kMoodFileChars];
                if (m_text.ReadQuotedString(cursor, name, sizeof(name)))
                    std::memcpy(file, name, sizeof(file));
                else
                    m_text.SkipLine(cursor);
            }
            else if (strcasecmp(word, "START") == 0 || strcasecmp(word, "FLAG") == 0)
            {
                // FLAG shares this branch so that its number is consumed and not taken for the
                // next word; the value is dropped.
                int value = 0;
                if (m_text.ReadInt(cursor, value) && strcasecmp(word, "START") == 0)
                    start = value;
            }
            else if (strcasecmp(word, "ENDMOOD") == 0)
            {
                // The limit also keeps the index inside kMoodNames. Start and file are not reset
                // after a block, so a later block that omits START or MOOD takes over the previous
                // block's value.
                if (m_moodCount < kMaxMoods)
                {
                    LightingSettings& mood = m_moods[m_moodCount];
                    mood.m_startHour = start;
                    std::snprintf(mood.m_name, sizeof(mood.m_name), "%s", kMoodNames[m_moodCount]);
                    LoadLighting(m_moodCount, file);
                    ++m_moodCount;
                }
            }
        }
    }
    // Done after the loop, when any RATE has been read; it also replaces the step Initialise set
    // if there was no list.
    UpdateRate();
    m_text.FreeBuffer();
}

void MoodTimeOfDay::LoadLighting(int32_t slot, const char* file)
{
    // Each slot has its own tokenizer, since several files can wait in the queue with their text
    // loaded.
    LightingFileJob& job = m_files[slot];
    m_moods[slot].m_loaded = false;
    job.m_target = &m_moods[slot];
    job.m_pending = false;
    std::snprintf(job.m_name, sizeof(job.m_name), "%s", file);
    if (*file == '\0')
        return;
    if (job.m_text.LoadFile(file) == nullptr)
    {
        ReportUnopenedDataFile(file);
        return; // unreadable: the mood keeps the defaults
    }
    // Must be set before the job is queued or run, because its Poll parses only a pending file.
    job.m_pending = true;
    JobQueue* const jobs = Jobs();
    if (jobs == nullptr || !jobs->AddJob(&job))
        (void)job.Poll();
}

void MoodTimeOfDay::ParsePendingLightingFiles()
{
    for (int32_t i = 0; i < m_moodCount; ++i)
    {
        if (m_files[i].m_pending)
        {
            // Withdrawn first, so the queue does not run a job that is finished here.
            if (JobQueue* jobs = Jobs())
                (void)jobs->Withdraw(&m_files[i]);
            (void)m_files[i].Poll();
        }
    }
}

void MoodTimeOfDay::UpdateRate()
{
    // A higher rate makes a slower day: rate 60 gives a step of 1/120, rate 30 gives 1/60, and the
    // shortest-day reward turns 1/120 into 1/6.
    m_step = (60.0f / m_rate) * kWorldStepSeconds;
    if (RewardUnlocked(kRewardShortestDay))
        m_step *= 20.0f;
}

void MoodTimeOfDay::ApplyStartTime()
{
    const int32_t switched = SwitchedHour();
    m_clock.SetSeconds(double(switched >= 0 ? switched : m_startHour) * 3600.0);
}

// Only neighbours in the list are tried, never the last mood with the first. A pair that crosses
// midnight is unrolled past 24: with starts 22 and 2 the end becomes 26, so 23:30 gives 1/4 +
// 0.5/4 = 0.375, and 01:00 counts as 25 and gives 0.75. Two equal start hours hold no hour, which
// also keeps the span from being zero when it divides.
bool MoodTimeOfDay::FindPair(int32_t& pair, float& g) const
{
    for (int32_t i = 0; i + 1 < m_moodCount; ++i)
    {
        const int32_t s = m_moods[i].m_startHour;
        int32_t e = m_moods[i + 1].m_startHour;
        int32_t h = m_clock.m_hours;
        if (e < s)
        {
            if (h < e)
                h += 24;
            e += 24;
        }
        if (s <= h && h < e)
        {
            const float span = float(e - s);
            g = float(h - s) / span + (float(m_clock.m_minutes) / 60.0f) / span +
                float(m_clock.GetSecondsInMinute() / 3600.0) / span;
            pair = i;
            return true;
        }
    }
    return false;
}

Vector4 MoodTimeOfDay::CameraForward() const
{
    const Camera* const camera = GetCurrentCamera();
    return camera != nullptr ? camera->GetMatrix().m_rows[2] : Vector4{0.0f, 0.0f, 1.0f, 0.0f};
}

void MoodTimeOfDay::Update()
{
    m_clock.Advance(m_step);
    // Runs after the advance on each update, so the clock stands still while the reward is on.
    if (RewardUnlocked(kRewardNightNight))
        SetTimeSeconds(kNightNightSeconds);
    int32_t pair = -1;
    float g = 0.0f;
    if (!FindPair(pair, g))
    {
        // The current record keeps its last values and is still pushed; the sky and the sprites
        // are not updated, and GetWeight keeps the old weight.
        m_pair = -1;
        PushMoodValues();
        return;
    }
    const LightingSettings& a = m_moods[pair];
    const LightingSettings& b = m_moods[pair + 1];
    m_current.Blend(a, b, g, CameraForward());
    // Blend leaves the name alone, so the record takes that of the earlier mood here.
    std::memcpy(m_current.m_name, a.m_name, sizeof(m_current.m_name));
    m_next = b;
    m_pair = pair;
    m_weight = g;
    // Comes before the sky and sprites get the record, because it also brings the blended
    // directions back to length 1.
    PushMoodValues();
    if (auto* sky = GetServiceInSlot<SkyRenderer>(EService_SkyRenderer))
        sky->UpdateMood(m_current, a.m_dynamicSkydomeIndex, b.m_dynamicSkydomeIndex, g);
    if (auto* sprites = GetService<LampAndTreeSprites>(EWorldService_LampAndTreeSprites))
        sprites->SetMoodValues(m_current);
}

void MoodTimeOfDay::PushMoodValues()
{
    m_current.m_sunDirection = m_current.m_lightDirectionalVector;
    NormaliseDirection(m_current.m_sunDirection);
    NormaliseDirection(m_current.m_lightDirectionalVector);
    NormaliseDirection(m_current.m_shadowVector);
    MoodFlags::SetNightTime(m_current.m_nightTime);
    MoodFlags::SetVehicleHeadlightBeams(m_current.m_vehicleHeadlightBeams);
    MoodFlags::SetVehicleHeadlightFlares(m_current.m_vehicleHeadlightFlares);
    MoodFlags::SetVehicleLampBlurs(m_current.m_vehicleLampBlurs);
    MoodFlags::SetVehicleLitInstance(m_current.m_vehicleLitInstance);
    MoodFlags::SetVehicleShadow(m_current.m_vehicleShadow);
    MoodFlags::SetVehicleBlobShadow(m_current.m_vehicleBlobShadow);
    if (auto* effects = GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager))
    {
        effects->SetHeadLightIntensity(m_current.m_headLightIntensity);
        effects->SetStreetLampSubstance(m_current.m_streetLampSubstance);
    }
    MoodFlags::SetNightTimeLighting(m_current.m_nightTimeLighting);
    if (auto* lights = GetService<LightGatherer>(EWorldService_LightGatherer))
        lights->SetAmbient(m_current.m_lightAmbientColour, m_current.m_nightTime);
}

void MoodTimeOfDay::PushRenderParameters(RenderView& view)
{
    const LightingSettings& mood = m_current;
    SendFloat(ERenderParameter_NightTimeLighting, mood.m_nightTimeLighting);
    SendFlag(ERenderParameter_NightTime, mood.m_nightTime);
    SendVector(ERenderParameter_CarSpecularColour, mood.m_carSpecularColour);
    SendFloat(ERenderParameter_CarSpecularIntensity, mood.m_carSpecularColour.w);
    SendVector(ERenderParameter_ShinyRoadTint, mood.m_shinyRoadTint);
    SendFlag(ERenderParameter_EnableLightGlow, mood.m_enableLightGlow);
    SendFloat(ERenderParameter_LightGlowIntensity, mood.m_lightGlowIntensity);
    SendFloat(ERenderParameter_TreeRange, mood.m_treeRange);
    SendFloat(ERenderParameter_TreeOffset, mood.m_treeOffset);
    SendFloat(ERenderParameter_TreeColourVariation, mood.m_treeColourVariation);
    SendFloat(ERenderParameter_TreeBrightnessVariation, mood.m_treeBrightnessVariation);
    SendVector(ERenderParameter_ProjectedHeadlightColour, mood.m_projectedHeadlightColour);
    SendFloat(ERenderParameter_CarEnvironmentLerpFactor, mood.m_carEnvironmentLerpFactor);
    SendVector(ERenderParameter_TreeWallColour, mood.m_treeWallColour);
    // While the colour is still the marker nothing is sent, so the renderer keeps the value it
    // has.
    if (!IsNoFadeColour(mood.m_directionalFadeColour))
        SendVector(ERenderParameter_DirectionalFadeColour, mood.m_directionalFadeColour);

    view.SetLightingLock(0);
    view.SetAmbientColour(mood.m_lightAmbientColour);
    view.SetDirectionalLight(ViewLight{mood.m_lightDirectionalVector, mood.m_lightDirectionalColour},
                             &mood.m_shadowVector);
    view.SetFog(mood.m_fog);

    // The sky and the sprites come last, so the view they receive already carries this mood's
    // lights and fog.
    if (auto* sky = GetServiceInSlot<SkyRenderer>(EService_SkyRenderer))
        sky->PrepareView(view);
    if (auto* sprites = GetService<LampAndTreeSprites>(EWorldService_LampAndTreeSprites))
        sprites->Draw(view);
}

// The factory is typed by the TimeOfDay base, so users of the service reach this class through
// that interface.
static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<MoodTimeOfDay, TimeOfDay>, EWorldService_TimeOfDay); }};
