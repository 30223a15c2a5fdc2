#pragma once

#include "core/maths/CLibraryRandom.h"
#include "core/maths/Vector4.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "sound/GameSoundData.h"
#include "sound/SoundHandle.h"
#include "sound/game/CharacterPhraseReader.h"

#include <cstdint>
#include <memory>

class CharacterInterface;
class CharacterSoundBank;
class SoundBank;

/// What the character sounds ask of the world: the player's character. The game installs its
/// own; this one knows of none.
class CharacterSoundLinks
{
public:
    virtual ~CharacterSoundLinks() = default;
    virtual const CharacterInterface* GetPlayerCharacter() const { return nullptr; }

    /// Null restores the one that knows of none.
    static void Install(const CharacterSoundLinks* links);
    static const CharacterSoundLinks& Get();
};

/// One of the four voices that speak phrases: a phrase is asked for, read from the phrase file,
/// uploaded into the voice's own bank slot and played at its speaker, following it.
class SpeechVoice
{
public:
    enum EState : int32_t
    {
        EState_Idle = 0,
        EState_Requested = 1,
        EState_Reading = 2,
        EState_Uploading = 3,
        EState_Playing = 4,
    };
    /// Updates a request may wait before it is dropped.
    static constexpr int32_t kMaxWait = 50;

    SpeechVoice() = default;
    SpeechVoice(const SpeechVoice&) = delete;
    SpeechVoice& operator=(const SpeechVoice&) = delete;

    void Bind(CharacterSoundBank* owner, int slot, uint32_t imageBytes);
    void Request(const CharacterInterface* speaker, int32_t voiceType, int32_t phraseCode, float volume);
    void Update();
    /// Finishes what is under way: waits for a read or an upload, stops the phrase, frees the slot.
    void Finish();
    void ForgetSpeaker() { m_speaker = nullptr; }

    EState GetState() const { return m_state; }
    const CharacterInterface* GetSpeaker() const { return m_speaker; }
    int32_t GetPhraseCode() const { return m_phraseCode; }
    int GetSlot() const { return m_slot; }
    const SoundHandle& GetHandle() const { return m_handle; }

private:
    void GiveUp();
    void Unload();
    void UpdateRequested();
    void UpdateReading();
    void UpdateUploading();
    void UpdatePlaying();

    SoundHandle m_handle;
    CharacterSoundBank* m_owner = nullptr;
    const CharacterInterface* m_speaker = nullptr;
    int32_t m_voiceType = 0;
    EState m_state = EState_Idle;
    int32_t m_requestCount = 0;
    int m_memoryHandle = -1;
    int m_slot = 0;
    int32_t m_phraseCode = -1;
    float m_volume = 0.0f;
    bool m_uploaded = false;
    std::unique_ptr<uint8_t[]> m_image;   ///< the phrase the slot plays, the voice's own
    uint32_t m_imageBytes = 0;
};

/// The characters' voices and body sounds (service 97): phrases of eight speech categories read
/// from the phrase file on demand onto four voices, the short cues of the game data's character
/// block, and the cues of the player's character's sound events.
class CharacterSoundBank
{
public:
    static constexpr int kVoices = 4;
    static constexpr int kFirstVoiceSlot = 348;
    static constexpr int kCueHandles = 4;
    static constexpr int kTypeCueHandles = 2;
    static constexpr uint32_t kBlockField = 76;
    static constexpr uint32_t kTypeEntryBytes = 16;
    /// Sound-event bits of the player's character.
    static constexpr uint32_t kTypeCueEvents = 0x10 | 0x80;
    static constexpr uint32_t kAltCueEvent = 0x04;
    static constexpr uint32_t kVehicleCueEvent = 0x02;

    /// Reads the phrase file and readies the four voices.
    explicit CharacterSoundBank(const char* phrasePath = CharacterPhraseReader::kPath);
    virtual ~CharacterSoundBank();
    CharacterSoundBank(const CharacterSoundBank&) = delete;
    CharacterSoundBank& operator=(const CharacterSoundBank&) = delete;

    /// Takes the character block's tables (none without it) for the level's era (0 past, 1
    /// present); forgets the last phrases and the events; active with speech enabled.
    void Attach(const GameSoundData& data, int era = 0);
    /// A phrase of the category in the speaker's voice: the phrase (0-5) or -1 when none is said.
    virtual int32_t Say(const CharacterInterface* speaker, int32_t category);
    int32_t PlayPhrase(const CharacterInterface* speaker, int32_t voiceType, int32_t category);
    void SetSpeechEnabled(bool enabled) { m_speechEnabled = enabled; }
    bool IsSpeechEnabled() const { return m_speechEnabled; }
    /// Every voice of the speaker lets it go: its phrase stops or is abandoned.
    virtual void StopVoicesOf(const CharacterInterface* speaker);
    bool IsVoiceActiveFor(const CharacterInterface* speaker) const;
    /// The page number of a voice type (0 beyond the index).
    virtual int32_t GetIndexEntry(int32_t voiceType) const;

    void PlayPrimaryCue(const Vector4& position);
    void PlaySecondaryCue(const Vector4& position);
    /// One of three variations, nothing one time in four.
    void PlayRandomCue(const Vector4& position);
    void PlayExtraCue(const Vector4& position);
    void PlayFixedCue(const Vector4& position);
    void RestartFixedCue();
    void PlayEraCue(const Vector4& position);
    void PlayCharacterTypeCue(const CharacterInterface& character);

    void Update(const Vector4& listener, int counter);
    void UpdateAt(const Vector4& listener, int counter) { Update(listener, counter); }
    void StopAll();
    void Shutdown();

    /// The generator of the phrase and cue draws (null: the shared one).
    void SetRandom(CLibraryRandom* random) { m_random = random != nullptr ? random : &CLibraryRandom::Shared(); }
    void SetBanks(SoundBank* banks) { m_banks = banks; }

    bool IsActive() const { return m_active; }
    bool HasCueRecordA() const { return m_recordA != nullptr; }
    const CharacterPhraseReader& GetReader() const { return m_reader; }
    CharacterPhraseReader& Reader() { return m_reader; }
    const SpeechVoice& GetVoice(int index) const { return m_voices[index]; }
    const SoundHandle& GetCueHandle(int index) const { return m_cueHandles[index]; }
    const SoundHandle& GetOwnHandle() const { return m_handle; }
    const SoundHandle& GetTypeCueHandle(int index) const { return m_typeCueHandles[index]; }
    SoundBank* Banks() const;

private:
    void PlayCue(const uint8_t* record, uint32_t bankField, uint32_t soundField, uint32_t volumeField,
                 const Vector4& position);
    void PlayPlayerCues();
    void AccumulateEvents();

    CharacterPhraseReader m_reader;
    SoundHandle m_handle;
    SoundHandle m_typeCueHandles[kTypeCueHandles];
    SoundHandle m_cueHandles[kCueHandles];
    SpeechVoice m_voices[kVoices];
    const uint8_t* m_recordA = nullptr;
    const uint8_t* m_recordB = nullptr;
    const uint8_t* m_typeTable = nullptr;
    uint32_t m_typeCount = 0;
    int m_era = 0;
    uint32_t m_events = 0;
    uint32_t m_previousEvents = 0;
    int32_t m_lastPhrase[CharacterPhraseTable::kCategories] = {-1, -1, -1, -1, -1, -1, -1, -1};
    bool m_active = false;
    bool m_speechEnabled = true;
    CLibraryRandom* m_random = &CLibraryRandom::Shared();
    SoundBank* m_banks = nullptr;
};

TAMSOL_SERVICE_TYPE(EService_CharacterSoundBank, CharacterSoundBank);
