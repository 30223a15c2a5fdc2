/*
 * Runs the game audio services from one place. Initialise starts reading the sound data file,
 * creates the services and queues the object as a job; Poll waits for the read, takes references
 * on the level's banks and attaches the services to the data. From then on Update moves everything
 * forward once per world step, with a step counter that spreads work over five steps. Services are
 * looked up in the registry at each use, and one that is absent is skipped. Until Poll sets
 * m_initialised, Update, StopAll, SetListener and SetFrequencyScale do nothing; Shutdown clears it
 * again.
 */
#include "sound/SoundManager.h"

#include "core/app/flow/GameFlowFlags.h"
#include "core/files/DataFileReport.h"
#include "core/files/FileSlots.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/JobQueue.h"
#include "sound/GameAudioServices.h"
#include "sound/ImpactSounds.h"
#include "sound/SoundBank.h"
#include "sound/SoundFileRead.h"
#include "sound/SoundSystem.h"
#include "vehicles/bodies/VehicleHitchCues.h"

#include <new>

namespace
{
// Shared by all instances and set from outside. While it is null the era counts as 0 and no
// vehicle sound file is loaded.
SoundManager::LevelSoundSource s_levelSource = nullptr;

// The value of the step counter at which Update sends the listener and the frequency scale. With a
// cycle of 5 that is one step in five.
constexpr int kFifthStep = 0;
constexpr int kStepCycle = 5;
// Must match the group index that SoundSystem::GroupFactor multiplies into each voice, whatever
// its own group.
constexpr int kMasterGroup = 3;

// Halves the distance to 1 for a scale that is 0.1 or more away from it, and leaves nearer values
// alone. Repeated calls take 0.5 to 0.75, 0.875 and 0.9375, where it stays; 2.0 goes to 1.5, 1.25,
// 1.125 and 1.0625.
float Soften(float scale)
{
    if (scale <= 0.9f)
        return 1.0f - (1.0f - scale) * 0.5f;
    if (scale >= 1.1f)
        return (scale - 1.0f) * 0.5f + 1.0f;
    return scale;
}
} // namespace

void SoundManager::SetLevelSoundSource(LevelSoundSource source)
{
    s_levelSource = source;
}

SoundManager::SoundManager() = default;

SoundManager::~SoundManager()
{
    // A read may still be filling m_image, so it has to be ended before the members are destroyed.
    EndSoundFileRead(this, m_queued, m_fileSlot);
}

// Returns before the data is ready: the read and the attaching of the services are finished by
// Poll. A null path skips the read, and the services are then attached to absent data.
void SoundManager::Initialise(const char* path)
{
    FreeImage();
    m_path = path != nullptr ? path : "";
    const int slot = path != nullptr ? FileSlotOpen(path, EFileSlotMode_Read) : kNoFileSlot;
    if (slot == kNoFileSlot && path != nullptr)
        ReportUnopenedDataFile(path);
    if (slot != kNoFileSlot)
    {
        const int32_t size = FileSlotSize(slot);
        const int32_t fileSize = FileSlotFileSize(slot);
        // A size of zero or less and a failed allocation both leave m_image null, which the next
        // test treats like a read that could not start.
        m_image.reset(size > 0 && fileSize > 0 ? new (std::nothrow) uint8_t[uint32_t(size)] : nullptr);
        if (m_image != nullptr && FileSlotRead(slot, m_image.get(), uint32_t(size), uint32_t(size)))
        {
            // The buffer has the slot's size, but the parser is given the file's own length, so
            // padding is not taken for data.
            m_imageSize = uint32_t(fileSize);
            m_fileSlot = slot;
            // From here the read owns the buffer's contents; m_image must stay allocated until the
            // read has finished or been ended.
            m_reading = true;
        }
        else
        {
            ReportGameData(fileSize > 0 ? "cannot be read" : "empty");
            FileSlotClose(slot);
            FreeImage();
        }
    }
    JobQueue* const jobs = GetService<JobQueue>(EService_JobQueue);
    // Remembered because Shutdown and the destructor need to know whether the job queue still
    // refers to this object.
    m_queued = jobs != nullptr && jobs->AddJob(this);

    StoreCreatedService<MusicChannel>(EService_MusicChannel);
    VehicleSoundParams* const vehicleParams = StoreCreatedService<VehicleSoundParams>(EService_VehicleSoundParams);
    StoreCreatedService<SurfaceSoundTables>(EService_SurfaceSoundTables);
    StoreCreatedService<ImpactSounds>(EService_ImpactSounds);
    StoreCreatedService<CharacterSoundBank>(EService_CharacterSoundBank);
    StoreCreatedService<AiOneShotSounds>(EService_AiOneShotSounds);
    StoreCreatedService<PositionalSounds>(EService_PositionalSounds);
    StoreCreatedService<VehicleSoundSets>(EService_VehicleSoundSets);
    StoreCreatedService<MusicPlaylist>(EService_MusicPlaylist);
    StoreCreatedService<SoundEnvironment>(EService_SoundEnvironment);
    StoreCreatedService<SpeechQueue>(EService_SpeechQueue);
    // Lets Shutdown destroy the services once only, however often it is called.
    m_servicesMade = true;
    m_effects = std::make_unique<EffectSounds>();
    // The vehicle parameters have their own file, named by the level, so they do not wait for the
    // game data.
    if (vehicleParams != nullptr && s_levelSource != nullptr)
        vehicleParams->Load(s_levelSource().m_vehicleSoundFile);

    m_listener = Matrix44::Identity();
    m_velocity = {0.0f, 0.0f, 0.0f, 1.0f};
    m_counter = 0;
    m_frequencyScale = 1.0f;
    m_paused = false;
    m_initialised = false;
    m_wasFrozen = false;
    // Without a queue nothing else would call Poll, so it is run here. If no read is pending, this
    // one call attaches the services and sets m_initialised.
    if (!m_queued)
        (void)Poll();
}

// Returns false while the file is still being read, to be called again, and true once the services
// are attached. Failed or missing data still ends in true: the services are attached to an absent
// GameSoundData and the manager counts as initialised.
bool SoundManager::Poll()
{
    if (m_reading)
    {
        const EFileSlotRead slotRead = FinishFileSlotRead(m_fileSlot);
        if (slotRead == EFileSlotRead_Busy)
            return false;
        m_reading = false;
        if (slotRead == EFileSlotRead_Failed)
        {
            ReportGameData("cannot be read");
            FreeImage();
        }
        else
        {
            const GameSoundData read(m_image.get(), m_imageSize);
            const char* const damage =
                read.IsPresent() ? read.FindDamage() : GameSoundData::DescribeAbsence(m_image.get(), m_imageSize);
            // Damage is reported, but the image is kept. Whether it can be used is decided below
            // by IsPresent alone.
            if (damage != nullptr)
                ReportGameData(damage);
        }
    }
    m_queued = false;
    // Built again rather than reusing the one above, because a failed read has freed the image in
    // between; the pointer is then null and the size 0.
    const GameSoundData data(m_image.get(), m_imageSize);
    if (data.IsPresent())
        TakeBanks();
    else
        FreeImage();
    if (auto* impacts = GetService<ImpactSounds>(EService_ImpactSounds))
        impacts->Attach(data);
    if (auto* tables = GetService<SurfaceSoundTables>(EService_SurfaceSoundTables))
        tables->Attach(data);
    if (auto* positional = GetService<PositionalSounds>(EService_PositionalSounds))
        positional->Attach(data);
    // Read now and not in Initialise, so the era is the one that holds when the file has arrived.
    const int era = s_levelSource != nullptr ? s_levelSource().m_era : 0;
    if (auto* oneShots = GetService<AiOneShotSounds>(EService_AiOneShotSounds))
        oneShots->Attach(data, era);
    if (auto* playlist = GetService<MusicPlaylist>(EService_MusicPlaylist))
        playlist->Attach(era);
    if (auto* environment = GetService<SoundEnvironment>(EService_SoundEnvironment))
        environment->LoadDefault(data);
    if (auto* speech = GetService<SpeechQueue>(EService_SpeechQueue))
        speech->Attach(data, era);
    if (auto* characters = GetService<CharacterSoundBank>(EService_CharacterSoundBank))
        characters->Attach(data, era);
    if (m_effects != nullptr)
        m_effects->Attach(data);
    // Set last, so that Update cannot run the services before they have their data.
    m_initialised = true;
    return true;
}

// Takes a reference on each bank of two lists, the resident one and the one for the level's era.
// Only references that AddBankRef grants are recorded, so ReleaseBanks gives back the same number.
void SoundManager::TakeBanks()
{
    // Drops the references from an earlier call first. Otherwise they would pile up in m_taken,
    // which is a fixed array.
    ReleaseBanks();
    SoundBank* const banks = GetService<SoundBank>(EService_SoundBank);
    if (banks == nullptr)
        return;
    const GameSoundData data(m_image.get(), m_imageSize);
    const int era = s_levelSource != nullptr ? s_levelSource().m_era : 0;
    const GameSoundData::EField lists[2][2] = {
        {GameSoundData::EField_ResidentCount, GameSoundData::EField_ResidentBanks},
        {era == 1 ? GameSoundData::EField_PresentCount : GameSoundData::EField_PastCount,
         era == 1 ? GameSoundData::EField_PresentBanks : GameSoundData::EField_PastBanks}};
    for (const auto& list : lists)
    {
        uint16_t slots[kMaxBankList];
        uint32_t count = 0;
        // A list that cannot be read is left out without giving up the other one.
        if (!data.ReadBankList(list[0], list[1], slots, kMaxBankList, count))
            continue;
        for (uint32_t n = 0; n < count; ++n)
            if (banks->AddBankRef(slots[n]))
                m_taken[m_takenCount++] = slots[n];
    }
}

void SoundManager::ReleaseBanks()
{
    // Exactly the references taken, whatever level is selected by now.
    SoundBank* const banks = GetService<SoundBank>(EService_SoundBank);
    for (int n = 0; n < m_takenCount && banks != nullptr; ++n)
        banks->ReleaseBankRef(m_taken[n]);
    // Makes a second call harmless: with a count of 0 there is nothing left to release.
    m_takenCount = 0;
}

void SoundManager::ReportGameData(const char* reason) const
{
    // The path is empty when Initialise was given null, and then there is no file to name.
    if (!m_path.empty())
        ReportDataFile(m_path.c_str(), std::string(), reason);
}

// Pointer and size are cleared together, because GameSoundData is built from both.
void SoundManager::FreeImage()
{
    m_image.reset();
    m_imageSize = 0;
}

// Stops the sounds that belong to play itself. Music and environment are left running, which is
// why Update can call this at each step outside play.
void SoundManager::StopPlaySounds()
{
    if (auto* impacts = GetService<ImpactSounds>(EService_ImpactSounds))
        impacts->StopAll();
    if (auto* characters = GetService<CharacterSoundBank>(EService_CharacterSoundBank))
        characters->StopAll();
    if (auto* oneShots = GetService<AiOneShotSounds>(EService_AiOneShotSounds))
        oneShots->StopAll();
    if (auto* positional = GetService<PositionalSounds>(EService_PositionalSounds))
        positional->StopAll();
    if (auto* vehicles = GetService<VehicleSoundSets>(EService_VehicleSoundSets))
        vehicles->StopAll();
    if (m_effects != nullptr)
        m_effects->StopAll();
    if (auto* speech = GetService<SpeechQueue>(EService_SpeechQueue))
        speech->StopAll();
}

void SoundManager::Update(int inPlay)
{
    if (!m_initialised)
        return;
    SoundSystem* const system = GetService<SoundSystem>(EService_SoundSystem);
    if (GameFlowFlags::Get().m_worldFrozen)
    {
        // Repeated at each frozen step, so a sound started meanwhile is stopped too. The early
        // return also holds the step counter still.
        StopAll();
        m_wasFrozen = true;
        return;
    }
    // Runs on the first step after a freeze only, and puts the master group back to full volume.
    if (m_wasFrozen)
    {
        m_wasFrozen = false;
        if (system != nullptr)
            system->SetGroupVolume(kMasterGroup, 1.0f);
    }
    m_counter = (m_counter + 1) % kStepCycle;
    if (m_counter == kFifthStep)
    {
        // Softened before it is sent: a scale of 0.5 set by the game reaches the sound system as
        // 0.75, then drifts towards 1 unless it is set again.
        m_frequencyScale = Soften(m_frequencyScale);
        if (system != nullptr)
        {
            system->SetFrequencyScale(m_frequencyScale);
            system->SetListener(&m_listener, &m_velocity);
        }
    }
    // Row 3 of the matrix is the position; SoundSystem::SetListener reads the same row.
    const Vector4& listener = m_listener.m_rows[3];
    // Outside play the sounds are stopped, while a pause merely leaves their services without an
    // update. Playlist, environment and music below run in both cases.
    if (inPlay == 0)
        StopPlaySounds();
    else if (!m_paused)
    {
        if (auto* impacts = GetService<ImpactSounds>(EService_ImpactSounds))
            impacts->Update(listener, m_counter);
        if (auto* characters = GetService<CharacterSoundBank>(EService_CharacterSoundBank))
            characters->UpdateAt(listener, m_counter);
        if (auto* positional = GetService<PositionalSounds>(EService_PositionalSounds))
            positional->UpdateAt(listener, m_counter);
        if (auto* vehicles = GetService<VehicleSoundSets>(EService_VehicleSoundSets))
            vehicles->UpdateAt(listener, m_counter);
        if (m_effects != nullptr)
            m_effects->UpdateAt(listener, m_counter);
        if (auto* speech = GetService<SpeechQueue>(EService_SpeechQueue))
            speech->UpdateAt(listener, m_counter);
    }
    if (auto* playlist = GetService<MusicPlaylist>(EService_MusicPlaylist))
        playlist->UpdateAt(listener, m_counter);
    if (auto* environment = GetService<SoundEnvironment>(EService_SoundEnvironment))
        environment->Update(listener, m_counter);
    if (auto* music = GetService<MusicChannel>(EService_MusicChannel))
        music->Update();
}

// Only stores the values. Update passes them to the sound system on the next fifth step, but its
// services see the new position at the next step.
void SoundManager::SetListener(const Matrix44& matrix, const Vector4& velocity)
{
    if (!m_initialised)
        return;
    m_listener = matrix;
    m_velocity = velocity;
}

void SoundManager::SetFrequencyScale(float scale)
{
    if (m_initialised)
        m_frequencyScale = scale;
}

// The flag makes repeated calls harmless, and it is set even when there is no sound system, so
// that Update holds back the play services.
void SoundManager::Pause()
{
    if (m_paused)
        return;
    if (SoundSystem* system = GetService<SoundSystem>(EService_SoundSystem))
        system->PauseAll();
    m_paused = true;
}

void SoundManager::Resume()
{
    if (!m_paused)
        return;
    if (SoundSystem* system = GetService<SoundSystem>(EService_SoundSystem))
        system->ResumeAll();
    m_paused = false;
}

void SoundManager::StopAll()
{
    if (!m_initialised)
        return;
    // The services let go of their own sounds first; StopAllVoices then ends whatever voices are
    // left.
    StopPlaySounds();
    if (auto* playlist = GetService<MusicPlaylist>(EService_MusicPlaylist))
        playlist->ClearSelection();
    if (SoundSystem* system = GetService<SoundSystem>(EService_SoundSystem))
        system->StopAllVoices();
}

// Carries out the bank requests at once. The counter restarts at 0, so the next fifth step comes
// after five more updates.
void SoundManager::FlushBankRequests()
{
    if (SoundBank* banks = GetService<SoundBank>(EService_SoundBank))
        banks->Update();
    m_counter = 0;
}

// Undoes Initialise and Poll in order: the pending read is ended, the services let go of the data,
// and only then are the banks released and the image freed. Freeing the image earlier would pull
// the data from under services still attached to it.
void SoundManager::Shutdown()
{
    EndSoundFileRead(this, m_queued, m_fileSlot);
    m_reading = false;
    if (auto* characters = GetService<CharacterSoundBank>(EService_CharacterSoundBank))
        characters->Shutdown();
    if (auto* speech = GetService<SpeechQueue>(EService_SpeechQueue))
        speech->Detach();
    if (auto* environment = GetService<SoundEnvironment>(EService_SoundEnvironment))
        environment->Shutdown();
    if (auto* playlist = GetService<MusicPlaylist>(EService_MusicPlaylist))
        playlist->ClearSelection();
    if (auto* oneShots = GetService<AiOneShotSounds>(EService_AiOneShotSounds))
        oneShots->Clear();
    if (auto* positional = GetService<PositionalSounds>(EService_PositionalSounds))
        positional->Clear();
    if (auto* impacts = GetService<ImpactSounds>(EService_ImpactSounds))
        impacts->Reset();
    if (auto* tables = GetService<SurfaceSoundTables>(EService_SurfaceSoundTables))
        tables->Clear();
    ReleaseBanks();
    FreeImage();
    m_effects.reset();
    if (m_servicesMade)
    {
        // The reverse of the order of creation in Initialise, so a service goes before those made
        // ahead of it.
        DestroyService<SpeechQueue>(EService_SpeechQueue);
        DestroyService<SoundEnvironment>(EService_SoundEnvironment);
        DestroyService<MusicPlaylist>(EService_MusicPlaylist);
        DestroyService<VehicleSoundSets>(EService_VehicleSoundSets);
        DestroyService<PositionalSounds>(EService_PositionalSounds);
        DestroyService<AiOneShotSounds>(EService_AiOneShotSounds);
        DestroyService<CharacterSoundBank>(EService_CharacterSoundBank);
        DestroyService<ImpactSounds>(EService_ImpactSounds);
        DestroyService<SurfaceSoundTables>(EService_SurfaceSoundTables);
        DestroyService<VehicleSoundParams>(EService_VehicleSoundParams);
        DestroyService<MusicChannel>(EService_MusicChannel);
        m_servicesMade = false;
    }
    if (SoundSystem* system = GetService<SoundSystem>(EService_SoundSystem))
    {
        system->SetFrequencyScale(m_frequencyScale);
        // A null matrix puts the listener back at the origin with no velocity.
        system->SetListener(nullptr, nullptr);
    }
    m_initialised = false;
}

// Runs during static initialisation, so the factories are registered before Initialise creates the
// services. A service added there needs its line here, and another in Shutdown.
static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<SoundManager>, EService_SoundManager);
    RegisterService(&CreateOnHeap<MusicChannel>, EService_MusicChannel);
    RegisterService(&CreateOnHeap<VehicleSoundParams>, EService_VehicleSoundParams);
    RegisterService(&CreateOnHeap<SurfaceSoundTables>, EService_SurfaceSoundTables);
    RegisterService(&CreateOnHeap<ImpactSounds>, EService_ImpactSounds);
    RegisterService(&CreateOnHeap<CharacterSoundBank>, EService_CharacterSoundBank);
    RegisterService(&CreateOnHeap<AiOneShotSounds>, EService_AiOneShotSounds);
    RegisterService(&CreateOnHeap<PositionalSounds>, EService_PositionalSounds);
    RegisterService(&CreateOnHeap<VehicleSoundSets>, EService_VehicleSoundSets);
    RegisterService(&CreateOnHeap<MusicPlaylist>, EService_MusicPlaylist);
    RegisterService(&CreateOnHeap<SoundEnvironment>, EService_SoundEnvironment);
    RegisterService(&CreateOnHeap<SpeechQueue>, EService_SpeechQueue);
    SetHitchCuePlayer(&VehicleSoundSets::PlayCouplingCue);
}};
