/*
 * Plays the characters' speech and short cues. A phrase passes from Say or PlayPhrase to an idle
 * voice, which waits for the shared reader, copies the image it delivers, uploads it to its own
 * bank slot and plays it at the speaker. One voice at a time holds the reader, from a successful
 * StartRead until it calls Release. Update moves on one voice per call, chosen by the counter, or
 * plays the cues of the player's gathered events. Speech and cues need Attach first; it keeps
 * pointers into the game data's image, which must stay in memory while they are used.
 */
#include "sound/game/CharacterSoundBank.h"

#include "core/app/seams/CharacterInterface.h"
#include "core/files/FileSystem.h"
#include "core/registry/ServiceTable.h"
#include "sound/SoundBank.h"
#include "sound/game/PositionalSounds.h"
#include "sound/game/SoundRecordFields.h"

#include <cstring>
#include <new>

namespace
{
using SoundRecordFields::FirstFree;
using SoundRecordFields::Read;

constexpr float kPercent = 0.01f;
constexpr uint32_t kRecordABytes = 16;
constexpr uint32_t kRecordBBytes = 20;
constexpr uint32_t kSpeechVolumeField = 14;
/// An unhurt speaker starts its pain phrases afresh.
constexpr float kFullHealth = 1.0f;

const CharacterSoundLinks* s_links = nullptr;

/// The part of the block at its own offset `field` when `bytes` of it lie inside the image.
const uint8_t* Part(const GameSoundData& data, uint32_t block, uint32_t field, uint64_t bytes)
{
    // Offsets count from the block itself, and 0 means the part is absent. With a block at 1000,
    // an offset of 200 and 16 bytes wanted, the image must hold at least 1216 bytes.
    const uint32_t offset = data.Word(block + field);
    if (offset == 0 || uint64_t(block) + offset + bytes > data.GetSize())
        return nullptr;
    return data.GetImage() + block + offset;
}

bool FileSystemIsRetryingRead()
{
    const FileSystem* const files = GetService<FileSystem>(EService_FileSystem);
    return files != nullptr && files->IsRetryingRead();
}

Vector4 PositionOf(const CharacterInterface& speaker)
{
    Vector4 position = speaker.GetPositionValue();
    position.w = 1.0f;
    return position;
}

Vector4 VelocityOf(const CharacterInterface& speaker)
{
    Vector4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
    speaker.GetVelocity(velocity);
    velocity.w = 0.0f;
    return velocity;
}
} // namespace

void CharacterSoundLinks::Install(const CharacterSoundLinks* links)
{
    s_links = links;
}

const CharacterSoundLinks& CharacterSoundLinks::Get()
{
    // Used when nothing is installed, so callers can call through the reference without a test. An
    // installed object is not owned and must outlive its use.
    static const CharacterSoundLinks s_none;
    return s_links != nullptr ? *s_links : s_none;
}

// ---- SpeechVoice --------------------------------------------------------------------------------

void SpeechVoice::Bind(CharacterSoundBank* owner, int slot, uint32_t imageBytes)
{
    m_owner = owner;
    m_slot = slot;
    m_imageBytes = imageBytes;
    m_image.reset(imageBytes > 0 ? new (std::nothrow) uint8_t[imageBytes] : nullptr);
    if (SoundBank* const banks = owner->Banks())
        m_memoryHandle = banks->AllocateBankMemory(imageBytes);
}

void SpeechVoice::Request(const CharacterInterface* speaker, int32_t voiceType, int32_t phraseCode, float volume)
{
    m_speaker = speaker;
    m_voiceType = voiceType;
    m_phraseCode = phraseCode;
    m_volume = volume;
    m_requestCount = 0;
    m_state = EState_Requested;
}

void SpeechVoice::GiveUp()
{
    m_speaker = nullptr;
    m_phraseCode = -1;
    m_state = EState_Idle;
}

void SpeechVoice::Unload()
{
    if (!m_uploaded)
        return;
    if (SoundBank* const banks = m_owner->Banks())
        banks->UnloadBank(m_slot);
    m_uploaded = false;
}

void SpeechVoice::Update()
{
    ++m_requestCount;
    switch (m_state)
    {
    case EState_Requested:
        UpdateRequested();
        break;
    case EState_Reading:
        UpdateReading();
        break;
    case EState_Uploading:
        UpdateUploading();
        break;
    case EState_Playing:
        UpdatePlaying();
        break;
    case EState_Idle:
        break;
    }
}

void SpeechVoice::UpdateRequested()
{
    CharacterPhraseReader& reader = m_owner->Reader();
    if (m_speaker == nullptr)
    {
        GiveUp();
        return;
    }
    const bool retrying = FileSystemIsRetryingRead();
    // The phrase code packs both numbers: 20 gives category 20 / 6 = 3 and phrase 20 % 6 = 2.
    // While the reader is taken or the seek is refused, the request tries again at each update of
    // this voice, and is dropped if the 51st cannot start it either.
    if (reader.GetState() == CharacterPhraseReader::EState_Idle && !retrying &&
        reader.StartRead(m_voiceType, m_phraseCode / CharacterPhraseTable::kPhrases,
                         m_phraseCode % CharacterPhraseTable::kPhrases))
    {
        m_state = EState_Reading;
        return;
    }
    if (m_requestCount > kMaxWait)
        GiveUp();
}

void SpeechVoice::UpdateReading()
{
    CharacterPhraseReader& reader = m_owner->Reader();
    // Even a voice whose speaker has gone must poll to the end, since the reader cannot be
    // released halfway.
    if (!reader.Poll())
        return;
    SoundBank* const banks = m_owner->Banks();
    const bool whole = !reader.HasFailed() && m_image != nullptr && reader.GetPhraseBytes() == m_imageBytes;
    if (whole && m_speaker != nullptr && m_requestCount <= kMaxWait && banks != nullptr)
    {
        std::memcpy(m_image.get(), reader.GetPhrase(), m_imageBytes);
        if (banks->UploadBank(0, m_slot, m_image.get(), m_imageBytes))
        {
            m_uploaded = true;
            m_state = EState_Uploading;
            return;
        }
    }
    // Each way of failing ends here. Without the release the reader would stay in its done state
    // and no voice could start another read.
    reader.Release();
    GiveUp();
}

void SpeechVoice::UpdateUploading()
{
    SoundBank* const banks = m_owner->Banks();
    if (banks != nullptr && !banks->MarkBankLoaded(m_slot))
        return;
    m_owner->Reader().Release();
    if (m_speaker == nullptr)
    {
        Unload();
        GiveUp();
        return;
    }
    m_handle.PlayAtWithVelocity(m_slot, 0, 1.0f, m_volume, PositionOf(*m_speaker), VelocityOf(*m_speaker));
    m_state = EState_Playing;
}

void SpeechVoice::UpdatePlaying()
{
    if (m_handle.IsPlaying())
    {
        if (m_speaker != nullptr)
        {
            m_handle.Position() = PositionOf(*m_speaker);
            m_handle.Velocity() = VelocityOf(*m_speaker);
        }
        else
            m_handle.Stop();
    }
    // Asked again rather than in an else branch, so a phrase stopped just above can free its slot
    // in the same update.
    if (!m_handle.IsPlaying())
    {
        Unload();
        GiveUp();
    }
}

void SpeechVoice::Finish()
{
    CharacterPhraseReader& reader = m_owner->Reader();
    if (m_state == EState_Reading)
    {
        // Polls in a tight loop until the read ends, because the reader ignores Release before
        // that.
        while (reader.GetState() == CharacterPhraseReader::EState_SeekIssued ||
               reader.GetState() == CharacterPhraseReader::EState_ReadIssued)
            (void)reader.Poll();
        reader.Release();
    }
    if (m_state == EState_Uploading)
        reader.Release();
    m_handle.Stop();
    Unload();
    GiveUp();
    if (m_memoryHandle >= 0)
        if (SoundBank* const banks = m_owner->Banks())
            banks->FreeBankMemory(m_memoryHandle);
    m_memoryHandle = -1;
}

// ---- CharacterSoundBank -------------------------------------------------------------------------

CharacterSoundBank::CharacterSoundBank(const char* phrasePath)
{
    m_reader.Open(phrasePath);
    const uint32_t imageBytes =
        m_reader.GetState() == CharacterPhraseReader::EState_NotLoaded ? 0 : m_reader.GetPhraseBytes();
    for (int n = 0; n < kVoices; ++n)
        m_voices[n].Bind(this, kFirstVoiceSlot + n, imageBytes);
}

CharacterSoundBank::~CharacterSoundBank()
{
    for (SpeechVoice& voice : m_voices)
        voice.Finish();
    StopAll();
}

SoundBank* CharacterSoundBank::Banks() const
{
    return m_banks != nullptr ? m_banks : GetService<SoundBank>(EService_SoundBank);
}

void CharacterSoundBank::Attach(const GameSoundData& data, int era)
{
    m_recordA = m_recordB = m_typeTable = nullptr;
    m_typeCount = 0;
    const uint32_t block = data.IsPresent() ? data.Word(kBlockField) : 0;
    if (block != 0 && uint64_t(block) + 16 <= data.GetSize())
    {
        // The block opens with four words: the offsets of records A and B, the number of type
        // entries and the offset of their table. Three entries need 3 * 16 = 48 bytes inside the
        // image, else the count becomes 0.
        m_recordA = Part(data, block, 0, kRecordABytes);
        m_recordB = Part(data, block, 4, kRecordBBytes);
        const uint32_t count = data.Word(block + 8);
        m_typeTable = Part(data, block, 12, uint64_t(count) * kTypeEntryBytes);
        m_typeCount = m_typeTable != nullptr ? count : 0;
    }
    m_era = era;
    for (int32_t& last : m_lastPhrase)
        last = -1;
    m_events = m_previousEvents = 0;
    m_active = true;
    m_speechEnabled = true;
}

int32_t CharacterSoundBank::Say(const CharacterInterface* speaker, int32_t category)
{
    if (speaker == nullptr)
        return -1;
    // Forgetting the last phrase of category 0 lets the next one be any of the six, even the one
    // said before.
    if (category == 0 && speaker->GetHealth() >= kFullHealth)
        m_lastPhrase[0] = -1;
    return PlayPhrase(speaker, speaker->GetCharacterType(), category);
}

int32_t CharacterSoundBank::PlayPhrase(const CharacterInterface* speaker, int32_t voiceType, int32_t category)
{
    if (category < 0 || category >= CharacterPhraseTable::kCategories || !m_speechEnabled || m_recordA == nullptr)
        return -1;
    const int32_t phrase = m_random->Next() % CharacterPhraseTable::kPhrases;
    // A repeat of the category's last phrase gives silence instead of a second draw.
    if (phrase == m_lastPhrase[category])
        return -1;
    for (SpeechVoice& voice : m_voices)
    {
        if (voice.GetState() != SpeechVoice::EState_Idle)
            continue;
        voice.Request(speaker, voiceType, category * CharacterPhraseTable::kPhrases + phrase,
                      float(m_recordA[kSpeechVolumeField]) * kPercent);
        // Remembered only once a voice has taken it, so a phrase lost for want of an idle voice
        // does not block itself next time. The returned number means accepted, not heard: the
        // voice may still drop it.
        m_lastPhrase[category] = phrase;
        return phrase;
    }
    return -1;
}

void CharacterSoundBank::StopVoicesOf(const CharacterInterface* speaker)
{
    // Only the pointer is cleared; the voice's later updates stop the phrase or give up. Voices
    // dereference their speaker, so this must run before the character is destroyed. The null test
    // keeps idle voices from matching.
    for (SpeechVoice& voice : m_voices)
        if (speaker != nullptr && voice.GetSpeaker() == speaker)
            voice.ForgetSpeaker();
}

bool CharacterSoundBank::IsVoiceActiveFor(const CharacterInterface* speaker) const
{
    for (const SpeechVoice& voice : m_voices)
        if (speaker != nullptr && voice.GetSpeaker() == speaker)
            return true;
    return false;
}

int32_t CharacterSoundBank::GetIndexEntry(int32_t voiceType) const
{
    return int32_t(m_reader.GetTable().GetIndexEntry(voiceType));
}

void CharacterSoundBank::PlayCue(const uint8_t* record, uint32_t bankField, uint32_t soundField,
                                 uint32_t volumeField, const Vector4& position)
{
    SoundHandle* const handle = record != nullptr ? FirstFree(m_cueHandles, kCueHandles) : nullptr;
    if (handle == nullptr)
        return;
    const auto bank = Read<int16_t>(record, bankField);
    const auto sound = int8_t(record[soundField]);
    // Negative numbers mean no sound: a sound byte of 255 becomes -1 as int8_t. A volume byte of
    // 80 plays at 0.8.
    if (bank >= 0 && sound >= 0)
        handle->PlayAt(bank, sound, 1.0f, float(record[volumeField]) * kPercent, position);
}

void CharacterSoundBank::PlayPrimaryCue(const Vector4& position)
{
    PlayCue(m_recordA, 0, 2, 3, position);
}

void CharacterSoundBank::PlaySecondaryCue(const Vector4& position)
{
    PlayCue(m_recordA, 0, 4, 5, position);
}

void CharacterSoundBank::PlayRandomCue(const Vector4& position)
{
    if (m_recordA == nullptr || FirstFree(m_cueHandles, kCueHandles) == nullptr)
        return;
    // Drawn after the tests above, so a cue that cannot play for want of a record or handle uses
    // up no random number. Draws 0 to 2 pick sound byte 6, 7 or 8, which share volume byte 9.
    const int32_t variation = m_random->Next() & 3;
    if (variation != 3)
        PlayCue(m_recordA, 0, 6 + uint32_t(variation), 9, position);
}

void CharacterSoundBank::PlayExtraCue(const Vector4& position)
{
    PlayCue(m_recordA, 0, 10, 11, position);
}

void CharacterSoundBank::PlayFixedCue(const Vector4& position)
{
    PlayCue(m_recordB, 0, 4, 5, position);
}

void CharacterSoundBank::RestartFixedCue()
{
    // Stops before the record is tested, so a call without one still silences the handle, which
    // PlayEraCue shares.
    m_handle.Stop();
    if (m_recordB == nullptr)
        return;
    const auto bank = Read<int16_t>(m_recordB, 0);
    const auto sound = int8_t(m_recordB[2]);
    if (bank >= 0 && sound >= 0)
        m_handle.Play(bank, sound, 1.0f, float(m_recordB[3]) * kPercent);
}

void CharacterSoundBank::PlayEraCue(const Vector4& position)
{
    m_handle.Stop();
    if (m_recordB == nullptr)
        return;
    const uint32_t at = m_era == 1 ? 14 : 10;
    const auto bank = Read<int16_t>(m_recordB, at);
    const auto sound = int8_t(m_recordB[at + 2]);
    if (bank >= 0 && sound >= 0)
        m_handle.PlayAt(bank, sound, 1.0f, float(m_recordB[at + 3]) * kPercent, position);
}

void CharacterSoundBank::PlayCharacterTypeCue(const CharacterInterface& character)
{
    const int32_t kind = character.GetCharacterType();
    // A type selects one bit of a 64-bit mask, and shifting by 64 or more is undefined in C++.
    if (m_recordB == nullptr || kind < 0 || kind > 63)
        return;
    for (uint32_t n = 0; n < m_typeCount; ++n)
    {
        const uint8_t* const entry = m_typeTable + n * kTypeEntryBytes;
        // Type 5 tests bit 0x20. The first entry with the bit decides, even when it ends up
        // silent, so table order matters.
        if ((Read<uint64_t>(entry, 0) & (uint64_t(1) << kind)) == 0)
            continue;
        SoundHandle* const handle = FirstFree(m_typeCueHandles, kTypeCueHandles);
        if (handle == nullptr)
            return;
        const auto bank = Read<int16_t>(entry, 8);
        const auto sound = int8_t(entry[10 + (m_random->Next() & 3)]);
        if (bank >= 0 && sound >= 0)
            handle->PlayAtWithVelocity(bank, sound, 1.0f, float(entry[14]) * kPercent, PositionOf(character),
                                       VelocityOf(character));
        return;
    }
}

void CharacterSoundBank::AccumulateEvents()
{
    const CharacterInterface* const player = CharacterSoundLinks::Get().GetPlayerCharacter();
    const uint32_t bits = player != nullptr ? player->GetEventMask() : 0;
    // Adds only bits that have just come on: with 0x04 before and 0x14 now, 0x10 is added. A bit
    // held on counts once.
    m_events |= bits & ~m_previousEvents;
    m_previousEvents = bits;
}

void CharacterSoundBank::PlayPlayerCues()
{
    const CharacterInterface* const player = CharacterSoundLinks::Get().GetPlayerCharacter();
    if (player != nullptr)
    {
        if ((m_events & kTypeCueEvents) != 0 && player->GetCurrentVehicle() == nullptr)
            PlayCharacterTypeCue(*player);
        auto* const positional = GetService<PositionalSounds>(EService_PositionalSounds);
        if (positional != nullptr && player->HasHeldWeapon())
        {
            const Vector4 at = PositionOf(*player);
            if ((m_events & kAltCueEvent) != 0)
                positional->PlayAltCue(at, player->GetHeldWeaponType());
            if ((m_events & kVehicleCueEvent) != 0)
                positional->PlayVehicleSound(at, player->GetHeldWeaponType());
        }
    }
    // Cleared whether or not anything played, so an event met in a vehicle or without a weapon is
    // not played later.
    m_events = 0;
}

void CharacterSoundBank::Update(const Vector4& listener, int counter)
{
    (void)listener;
    // Counters 0 to 3 give one voice a step each, and 4 gives the player's cues their turn. Events
    // are gathered on every call, so a brief one is kept until that turn; since gathering comes
    // last, one first seen at counter 4 waits for the next.
    if (counter >= 0 && counter < kVoices)
        m_voices[counter].Update();
    else if (counter == kVoices)
        PlayPlayerCues();
    AccumulateEvents();
}

void CharacterSoundBank::StopAll()
{
    m_handle.Stop();
    for (SoundHandle& handle : m_typeCueHandles)
        handle.Stop();
    for (SoundHandle& handle : m_cueHandles)
        handle.Stop();
    // Clearing the previous bits makes an event that is still on count as new at the next update.
    // The speech voices are not stopped here; the destructor ends them through Finish.
    m_events = m_previousEvents = 0;
}

void CharacterSoundBank::Shutdown()
{
    StopAll();
    m_active = false;
}
