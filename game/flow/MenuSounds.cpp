/*
 * Plays menu sounds on a fixed set of handles, where a voice number is simply an index into
 * m_handles.
 */
#include "game/flow/MenuSounds.h"

#include "core/registry/ServiceTable.h"
#include "sound/SoundBank.h"

// Takes the first idle handle and returns its index, or -1 when all are busy. The handle is asked
// again after the start, so a sound that did not begin also gives -1.
int MenuSounds::Play(int bankSlot, int sound, bool loop)
{
    // Whether a sound loops is the bank's to say; the menus keep loops and one-shots apart only
    // to count their voices.
    (void)loop;
    for (int i = 0; i < kHandles; ++i)
    {
        if (m_handles[i].IsPlaying())
            continue;
        m_handles[i].Play(bankSlot, sound, 1.0f, 1.0f);
        return m_handles[i].IsPlaying() ? i : -1;
    }
    return -1;
}

bool MenuSounds::IsPlaying(int voice) const
{
    // The range test comes first, so the -1 of a failed Play is harmless here.
    return voice >= 0 && voice < kHandles && m_handles[voice].IsPlaying();
}

void MenuSounds::Stop(int voice)
{
    if (voice >= 0 && voice < kHandles)
        m_handles[voice].Stop();
}

bool MenuSounds::AddBankRef(int bankSlot)
{
    SoundBank* const banks = GetService<SoundBank>(EService_SoundBank);
    return banks != nullptr && banks->AddBankRef(bankSlot);
}

void MenuSounds::ReleaseBankRef(int bankSlot)
{
    if (SoundBank* banks = GetService<SoundBank>(EService_SoundBank))
        banks->ReleaseBankRef(bankSlot);
}

MenuSounds& MenuSounds::Get()
{
    static MenuSounds sounds;
    return sounds;
}
