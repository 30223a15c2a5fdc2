// Fuzz target: bytes as a sound-bank image, registered with a sound system on the recording audio
// device and uploaded through the bank service's records. A refused image registers nothing and
// keeps no device buffer; a registered one has at most 16 sounds whose voices play and stop
// without reading outside the image.
#include "fuzz/FuzzCheck.h"
#include "platform/PlatformBackends.h"
#include "platform/null/NullParts.h"
#include "platform/null/RecordingAudioDevice.h"
#include "sound/BankImage.h"
#include "sound/SoundSystem.h"

#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto log = std::make_shared<AudioCallLog>();
    static PlatformBackends* const platform = [] {
        PlatformParts parts = MakeNullParts();
        parts.m_audio = std::make_unique<NullAudioSystem>(log);
        auto* backends = new PlatformBackends(std::move(parts));
        InstallPlatform(backends);
        return backends;
    }();
    (void)platform;
    log->m_countOnly = true;
    static SoundSystem* const system = [] {
        auto* made = new SoundSystem();
        made->Start();
        return made;
    }();
    // The image in memory of its own size, so that a read past it is caught.
    std::vector<uint8_t> image(data, data + size);
    constexpr int kSlot = 7;
    const int liveBefore = log->m_liveBuffers;
    BankImageSound sounds[BankImage::kMaxSounds];
    int count = 0;
    const bool valid = BankImage::Parse(image.data(), uint32_t(image.size()), sounds, count);
    const bool registered = system->RegisterBank(kSlot, image.data(), uint32_t(image.size()));
    Check(registered == valid);
    if (!registered)
    {
        Check(system->GetBankSoundCount(kSlot) == 0 && log->m_liveBuffers == liveBefore);
        return 0;
    }
    Check(count <= BankImage::kMaxSounds && system->GetBankSoundCount(kSlot) == count);
    for (int n = 0; n < count; ++n)
    {
        Check(sounds[n].m_offset + uint64_t(sounds[n].m_bytes) <= size);
        if (Voice* voice = system->AllocateVoice3D(kSlot, n))
            voice->Start(1.0f, 1.0f);
    }
    Check(system->AllocateVoice(kSlot, count) == nullptr);
    system->StopAllVoices();
    system->UnregisterBank(kSlot);
    Check(log->m_liveBuffers == liveBefore);
    return 0;
}
