// Fuzz target: the menu sound file "SOUNDS\MENU.DAT". Only a file of 12 bytes or more with the
// magic "MS30" is taken; the three sounds then play from its bank, others stay silent.
#include "fuzz/FuzzCheck.h"
#include "ui/MenuSoundLoader.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
class CountingOutput final : public MenuSoundOutput
{
public:
    int Play(int bankSlot, int sound, bool) override
    {
        Check(bankSlot >= 0 && sound >= 0);
        return ++m_played;
    }
    bool IsPlaying(int) const override { return false; }
    void Stop(int) override {}
    bool AddBankRef(int bankSlot) override { return bankSlot < 2 && ++m_refs > 0; }
    void ReleaseBankRef(int) override { --m_refs; }
    int m_played = 0;
    int m_refs = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    MenuSoundHeader header;
    const bool taken = ParseMenuSoundHeader(bytes.data(), bytes.size(), header);
    Check(!taken || (size >= 12 && std::memcmp(data, "MS30", 4) == 0));
    CountingOutput output;
    {
        MenuSoundLoader loader;
        loader.SetOutput(&output);
        loader.TakeFile(bytes.data(), bytes.size());
        for (int sound = -1; sound < 4; ++sound)
            loader.PlaySound(sound, sound == 1);
        Check(taken || output.m_played == 0);
        loader.SetOutput(nullptr);
    }
    Check(output.m_refs == 0);
    return 0;
}
