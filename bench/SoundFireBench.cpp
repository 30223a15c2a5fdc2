// The sound tick with every voice busy, and voice allocation with the table full. The goal is a
// small fraction of one 120 Hz frame (8.33 ms): the tick runs at 25 Hz on the main thread.
#include "platform/audio/AudioSystem.h"
#include "platform/BackendMakers.h"
#include "platform/PlatformBackends.h"
#include "platform/null/ManualHostClock.h"
#include "platform/null/NullParts.h"
#include "platform/null/RecordingAudioDevice.h"
#include "core/time/PerfTimer.h"
#include "sound/SoundSystem.h"
#include "tests/support/sound/BankImages.h"

#include "bench/KeepResult.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
/// A started sound system over the given audio system, with one bank of looping 3-D sounds.
class SoundBench
{
public:
    explicit SoundBench(std::unique_ptr<AudioSystem> audio)
    {
        PlatformParts parts = MakeNullParts();
        parts.m_audio = std::move(audio);
        m_platform = std::make_unique<PlatformBackends>(std::move(parts));
        m_previous = InstallPlatform(m_platform.get());
        PerfTimer::QueryFrequency();
        m_image = MakeBankImage({TestSound{.m_frames = 4410, .m_priority = 5, .m_loop = 0},
                                 TestSound{.m_frames = 4410, .m_priority = 6}});
        m_system = std::make_unique<SoundSystem>();
        m_system->Start();
        m_system->RegisterBank(0, m_image.data(), uint32_t(m_image.size()));
        m_system->Fire();
    }
    ~SoundBench()
    {
        m_system.reset();
        InstallPlatform(m_previous);
        PerfTimer::QueryFrequency();
    }
    ManualHostClock& Clock() { return static_cast<ManualHostClock&>(m_platform->GetClock()); }

    std::unique_ptr<PlatformBackends> m_platform;
    PlatformBackends* m_previous = nullptr;
    std::vector<uint8_t> m_image;
    std::unique_ptr<SoundSystem> m_system;
};

/// 150 looping 3-D voices circling the listener, moved before each tick.
void FireWithMovingVoices(benchmark::State& state, std::unique_ptr<AudioSystem> audio)
{
    SoundBench bench(std::move(audio));
    std::vector<Vector4> positions(SoundSystem::kVoiceCount, Vector4{0.0f, 0.0f, 10.0f, 1.0f});
    for (int n = 0; n < SoundSystem::kVoiceCount; ++n)
    {
        Voice* voice = n == 0 ? bench.m_system->AllocateReservedVoice(0, 0, true) : bench.m_system->AllocateVoice3D(0, 0);
        if (voice != nullptr)
            voice->Play(1.0f, 1.0f, &positions[size_t(n)], nullptr);
    }
    float angle = 0.0f;
    for (auto _ : state)
    {
        angle += 0.01f;
        for (size_t n = 0; n < positions.size(); ++n)
        {
            const float a = angle + float(n) * 0.04f;
            positions[n] = {20.0f * std::cos(a), 1.0f, 20.0f * std::sin(a), 1.0f};
        }
        bench.Clock().AdvanceSeconds(0.04);
        bench.m_system->Fire();
    }
    state.counters["fraction_of_8.33ms"] =
        benchmark::Counter(double(state.iterations()) * 0.00833, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FireRecordingDevice(benchmark::State& state)
{
    auto log = std::make_shared<AudioCallLog>();
    log->m_countOnly = true;
    FireWithMovingVoices(state, std::make_unique<NullAudioSystem>(log));
}
BENCHMARK(BM_FireRecordingDevice)->Unit(benchmark::kMicrosecond);

void BM_FireOpenAlNullOutput(benchmark::State& state)
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    FireWithMovingVoices(state, MakeAlAudioSystem());
}
BENCHMARK(BM_FireOpenAlNullOutput)->Unit(benchmark::kMicrosecond);

/// With 149 busy voices of priority 5, a request of the same priority scans the whole table and
/// is refused: the longest search.
void BM_AllocateWith149Busy(benchmark::State& state)
{
    auto log = std::make_shared<AudioCallLog>();
    log->m_countOnly = true;
    SoundBench bench(std::make_unique<NullAudioSystem>(log));
    for (int n = 1; n < SoundSystem::kVoiceCount; ++n)
        bench.m_system->AllocateVoice(0, 1);
    for (auto _ : state)
        KeepResult(bench.m_system->AllocateVoice(0, 1));
    state.counters["fraction_of_8.33ms"] =
        benchmark::Counter(double(state.iterations()) * 0.00833, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AllocateWith149Busy)->Unit(benchmark::kMicrosecond);
} // namespace
