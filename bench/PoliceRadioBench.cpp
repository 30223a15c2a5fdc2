// The police radio's world step. Quiet: a message was just said, so the silence is 0 and the step
// ends there (the common case in a chase). Choosing: the air has long been quiet and every one of
// the 21 kinds is freshly asked for with the player in view, so each step weighs them all, draws
// against the winner and, when it speaks, composes its samples and starts them on the speech queue
// (service 104, attached to no table, so nothing plays). Each iteration is one `Update`: set its
// time against the 8.33 ms of a world step at 120 Hz.
#include "ai/population/radio/PoliceRadioChatter.h"
#include "bench/KeepResult.h"
#include "core/registry/ServiceTable.h"

#include <benchmark/benchmark.h>

namespace
{
/// The player in its car (radio flag 64), known to the police.
class BenchWorld final : public PoliceRadioWorld
{
public:
    CharacterInterface* GetPlayerEntity() const override { return nullptr; }
    Ride DescribePlayerRide() const override { return {ERide_Vehicle, 11}; }
    bool IsOffender(const CharacterInterface*) const override { return true; }
    uint32_t GetRadioFlag(uint32_t) const override { return 64; }
};

struct RadioScene
{
    RadioScene()
    {
        SetService<SpeechQueue>(EService_SpeechQueue, &m_queue);
        m_radio.SetWorld(&m_world);
        m_radio.m_contact = 1;
        m_radio.m_attributeA = 3;
        m_radio.m_attributeB = 7;
        m_radio.m_attributeC = 5;
        m_radio.m_attributeD = 4;
        m_radio.m_attributeE = 6;
        for (int n = 0; n < 5000; ++n)
            m_radio.Update();
    }
    ~RadioScene() { SetService<SpeechQueue>(EService_SpeechQueue, nullptr); }

    SpeechQueue m_queue;
    BenchWorld m_world;
    PoliceRadioChatter m_radio;
};

void BM_RadioQuietStep(benchmark::State& state)
{
    RadioScene scene;
    PoliceRadioChatter& radio = scene.m_radio;
    for (auto _ : state)
    {
        radio.m_lastMessageTick = radio.GetTick();
        radio.m_lastMessageSamples = 3;
        radio.Update();
        KeepResult(radio.m_lastMessageTick);
    }
}
BENCHMARK(BM_RadioQuietStep);

void BM_RadioChoosingStep(benchmark::State& state)
{
    RadioScene scene;
    PoliceRadioChatter& radio = scene.m_radio;
    int64_t said = 0;
    for (auto _ : state)
    {
        radio.m_lastMessageTick = radio.GetTick() - 5000;
        radio.m_lastMessageSamples = 0;
        for (int32_t kind = 0; kind < PoliceRadioChatter::kKindCount; ++kind)
        {
            radio.m_said[size_t(kind)] = radio.GetTick() - 5000;
            radio.Request(kind);
        }
        radio.Update();
        said += radio.m_lastMessageTick == radio.GetTick() ? 1 : 0;
    }
    state.counters["said"] = benchmark::Counter(double(said), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RadioChoosingStep);
} // namespace

