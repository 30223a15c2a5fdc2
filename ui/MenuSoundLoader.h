#pragma once

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "core/time/Job.h"

#include <cstddef>
#include <cstdint>

/// The menu sound file "SOUNDS\MENU.DAT": its first 12 bytes.
struct MenuSoundHeader
{
    static constexpr size_t kBytes = 12;
    static constexpr uint32_t kMagic = 0x3033534Du;    ///< "MS30"

    int16_t m_bankSlot = -1;
    int8_t m_sounds[3] = {-1, -1, -1};    ///< move, select, back; negative: silent
};

/// Reads a menu sound file's bytes: false (the header silent) for fewer than 12 bytes or another
/// magic.
bool ParseMenuSoundHeader(const uint8_t* data, size_t size, MenuSoundHeader& out);

/// Where the menus' sounds play: the sound handles of the sound system. A sound is started in a
/// voice that the output answers (or -1 when none could be had).
class MenuSoundOutput
{
public:
    virtual ~MenuSoundOutput() = default;
    virtual int Play(int bankSlot, int sound, bool loop) = 0;
    virtual bool IsPlaying(int voice) const = 0;
    virtual void Stop(int voice) = 0;
    /// Counts the menus as a user of the bank slot: false when the slot holds no bank. Release
    /// takes the count back.
    virtual bool AddBankRef(int bankSlot) = 0;
    virtual void ReleaseBankRef(int bankSlot) = 0;
};

/// Loads the menu sound file and plays the move (0), select (1) and back (2) sounds, in five
/// one-shot and five looping voices. Service 83, made and destroyed by the menu manager.
class MenuSoundLoader : public JobCallTarget
{
public:
    static constexpr int kVoices = 5;
    enum ESound
    {
        ESound_Move = 0,
        ESound_Select = 1,
        ESound_Back = 2,
    };

    MenuSoundLoader() = default;
    /// Stops every voice and lets the bank go.
    ~MenuSoundLoader() override;
    MenuSoundLoader(const MenuSoundLoader&) = delete;
    MenuSoundLoader& operator=(const MenuSoundLoader&) = delete;

    /// Opens the file and queues its read: the file slot; -1 when the file does not open; 0 when
    /// it is empty or its buffer cannot be had (nothing queued).
    virtual int LoadFile(const char* path);
    virtual void PlaySound(int index, bool loop);

    /// The read's progress: false while it is pending, then the header is taken and true.
    bool PollJob(uint32_t argument) override;

    /// The voices the sounds play in; none (silent) until the sound system is there.
    void SetOutput(MenuSoundOutput* output);
    MenuSoundOutput* Output() const { return m_output; }
    const MenuSoundHeader& Header() const { return m_header; }
    /// Takes the file's bytes as a finished read would.
    void TakeFile(const uint8_t* data, size_t size);

private:
    void HoldBank();
    void ReleaseBank();

    int m_fileSlot = -1;
    char m_path[128] = {};
    MenuSoundHeader m_header;
    bool m_holdsBank = false;
    uint8_t* m_buffer = nullptr;
    uint32_t m_fileBytes = 0;
    MenuSoundOutput* m_output = nullptr;
    int m_oneShots[kVoices] = {-1, -1, -1, -1, -1};
    int m_loops[kVoices] = {-1, -1, -1, -1, -1};
};

TAMSOL_SERVICE_TYPE(EService_MenuSoundLoader, MenuSoundLoader);
