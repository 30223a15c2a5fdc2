// Scripted sounds stream their banks in through the world's sound bank streamer.

#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "sound/game/ScriptedSound.h"
#include "world/Spooling/SoundBankStreamer.h"

namespace
{
// Looks the streamer up again on each call, so it can be installed before the service exists.
// Without the service no bank is held, requests are refused and releases do nothing.
class StreamerBankSource final : public ScriptedBankSource
{
public:
    bool HoldsBank(int32_t bank) const override
    {
        const SoundBankStreamer* const streamer = Streamer();
        if (streamer == nullptr)
            return false;
        // A bank counts as held from the moment its slot is filled, even if the upload is not
        // ready yet; one that is merely pending does not.
        for (int slot = 0; slot < SoundBankStreamer::kSlotCount; ++slot)
            if (streamer->Slot(slot).m_bank == bank)
                return true;
        return false;
    }
    bool RequestBank(int32_t bank) override
    {
        SoundBankStreamer* const streamer = Streamer();
        return streamer != nullptr && streamer->RequestBank(bank);
    }
    void ReleaseBank(int32_t bank) override
    {
        if (SoundBankStreamer* streamer = Streamer())
            (void)streamer->ReleaseBank(bank);
    }

private:
    static SoundBankStreamer* Streamer() { return GetService<SoundBankStreamer>(EWorldService_SoundBankStreamer); }
};

StreamerBankSource s_source;
} // namespace

// The source is a static object, so the installed pointer needs no owner to free it.
static const StaticRegistration s_registration{[] { ScriptedBankSource::Install(&s_source); }};
