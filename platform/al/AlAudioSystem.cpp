#define AL_ALEXT_PROTOTYPES
#include "platform/al/AlAudioSystem.h"

#include "platform/al/AlAudioDevice.h"

#include <AL/alext.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
/// ALSA's error handler type: file, line, function, error number, then a printf format.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);

void DropAlsaMessage(const char*, int, const char*, int, const char*, ...)
{
}

/// Before OpenAL's first call: it reads its log level then. ALSA, which OpenAL loads for its
/// output, reports through one handler per process; the library is loaded here first and stays
/// loaded, so OpenAL gets the same copy with the quiet handler in place.
void QuietAudioLibraries()
{
    static bool s_quiet = false;
    if (s_quiet)
        return;
    s_quiet = true;
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    void* const alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (alsa == nullptr)
        return;
    const auto setHandler = reinterpret_cast<AlsaSetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler != nullptr)
        setHandler(&DropAlsaMessage);
}

/// The output devices OpenAL names: a list of texts, each ended by a zero, the list by two.
const ALCchar* DeviceList()
{
    if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE)
        return alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER);
    return alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
}
} // namespace

AlAudioSystem::AlAudioSystem()
{
    QuietAudioLibraries();
}

void AlAudioSystem::TellNoDevice()
{
    if (m_toldNoDevice)
        return;
    m_toldNoDevice = true;
    std::fprintf(stderr, "tamsol: no sound device could be opened; the game plays without sound\n");
}

int AlAudioSystem::EnumerateDevices(AudioDeviceInfo* out, int capacity)
{
    const ALCchar* names = DeviceList();
    int count = 0;
    while (names != nullptr && *names != '\0' && count < capacity && count < kMaxDevices)
    {
        const size_t length = std::strlen(names);
        AudioDeviceInfo& info = out[count++];
        info = AudioDeviceInfo{};
        std::snprintf(info.m_id, sizeof(info.m_id), "%s", names);
        // The name shown is the id's first characters, one unit per byte (device names are ASCII).
        for (size_t n = 0; n < length && n + 1 < size_t(AudioDeviceInfo::kNameLength); ++n)
            info.m_name[n] = char16_t(static_cast<unsigned char>(names[n]));
        names += length + 1;
    }
    m_listed = count;
    m_probed = 0;
    if (count == 0 && !m_anyOpened)
        TellNoDevice();
    return count;
}

bool AlAudioSystem::ProbeDevice(const char* id, AudioDeviceCaps& out)
{
    ALCdevice* const device = alcOpenDevice(id);
    ++m_probed;
    if (device == nullptr)
    {
        if (m_probed >= m_listed && !m_anyOpened)
            TellNoDevice();
        return false;
    }
    m_anyOpened = true;
    const bool effects = alcIsExtensionPresent(device, "ALC_EXT_EFX") == ALC_TRUE;
    alcCloseDevice(device);
    out.m_flags = EAudioCaps_Required | EAudioCaps_ContinuousRate;
    out.m_minSecondaryRate = 100;
    out.m_maxSecondaryRate = 200000;
    // Without effects it counts as a software device, which gets no reverb.
    out.m_hardware3DBuffers = effects ? 128 : 14;
    return true;
}

std::unique_ptr<AudioDevice> AlAudioSystem::CreateDevice(const char* id, uint32_t rate, int channels)
{
    std::unique_ptr<AudioDevice> device = AlAudioDevice::Make(alcOpenDevice(id), rate, channels, false);
    if (device == nullptr)
        TellNoDevice();
    else
        m_anyOpened = true;
    return device;
}

std::unique_ptr<AlLoopbackOutput> AlLoopbackOutput::Open(uint32_t rate)
{
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE)
        return nullptr;
    ALCdevice* const device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (device == nullptr)
        return nullptr;
    std::unique_ptr<AlLoopbackOutput> output(new AlLoopbackOutput());
    output->m_alcDevice = device;
    output->m_device = AlAudioDevice::Make(device, rate, 64, true);
    if (output->m_device == nullptr)
        return nullptr;
    return output;
}

AlLoopbackOutput::~AlLoopbackOutput()
{
    m_device.reset();   // closes the device
}

void AlLoopbackOutput::Render(float* out, int frames)
{
    static_cast<AlAudioDevice&>(*m_device).MakeCurrent();
    alcRenderSamplesSOFT(static_cast<ALCdevice*>(m_alcDevice), out, frames);
}

std::unique_ptr<AudioSystem> MakeAlAudioSystem()
{
    return std::make_unique<AlAudioSystem>();
}
