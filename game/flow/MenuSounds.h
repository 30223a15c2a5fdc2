#pragma once

#include "sound/SoundHandle.h"
#include "ui/MenuSoundLoader.h"

/// The menus' sounds on the game's sound banks: each voice the menus ask for is a 2-D sound handle
/// of its own, and the bank the menu sound file names is held by reference while the menus use it.
class MenuSounds final : public MenuSoundOutput
{
public:
    static constexpr int kHandles = 2 * MenuSoundLoader::kVoices;

    int Play(int bankSlot, int sound, bool loop) override;
    bool IsPlaying(int voice) const override;
    void Stop(int voice) override;
    bool AddBankRef(int bankSlot) override;
    void ReleaseBankRef(int bankSlot) override;

    /// The game's one set, given to the menu sound loader when the start-up load makes the menus.
    static MenuSounds& Get();

private:
    SoundHandle m_handles[kHandles];
};
