// The on-foot AI's update of 48 tracked officers on the step that runs it (phase 0): four groups
// of ten round moving, firing targets (formations, the bursts and the line-of-fire scan across
// the other officers) and eight gathering at a point, each with the obstacle set of the other 47.
// The officers are stand-in characters that take the commands and stand still, so the figure is
// the AI's own work; the characters' own step is the character manager benchmark's.
#include "ai/population/onfoot/OnFootOfficerAi.h"
#include "bench/KeepResult.h"
#include "core/app/seams/TargetableObject.h"
#include "tests/support/characters/IdleCharacter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double kFootAiStepSeconds = 1.0 / 120.0;
constexpr int kFootAiTargets = 4;
constexpr int kFootAiGroupSize = 10;
constexpr int kFootAiGatherers = 8;

class BenchFootCharacter final : public IdleCharacter
{
public:
    BenchFootCharacter(float x, float z, float speed) : m_position{x, 0.0f, z, 1.0f}, m_speed(speed) {}
    void GetPosition(Vector4& out) const override { out = m_position; }
    float GetSpeed() const override { return m_speed; }
    bool IsFiring() const override { return m_speed > 0.0f; }
    bool HasHeldWeapon() const override { return true; }
    bool CanAimAt(const Vector4& /*point*/) const override { return true; }
    float GetSpeedThresholdA() const override { return 1.4f; }
    float GetSpeedThresholdB() const override { return 3.2f; }
    float GetSpeedThresholdC() const override { return 5.6f; }

    Vector4 m_position;
    float m_speed;
};

class BenchTarget final : public TargetableObject
{
public:
    explicit BenchTarget(BenchFootCharacter& character) : m_character(character) {}
    Vector4 GetTargetPosition() const override { return m_character.m_position; }
    CharacterInterface* GetTargetCharacter() const override { return &m_character; }
    BenchFootCharacter& m_character;
};

int64_t BenchCounter()
{
    return 0;
}

float BenchFrequency()
{
    return 1.0f;
}
} // namespace

static void BM_FootCharacterAiUpdateOf48(benchmark::State& state)
{
    OnFootOfficerAi::SetCounterSource(&BenchCounter, &BenchFrequency);
    auto ai = std::make_unique<OnFootOfficerAi>();
    ai->Initialise(0);
    std::vector<std::unique_ptr<BenchFootCharacter>> characters;
    std::vector<std::unique_ptr<BenchTarget>> targets;
    for (int t = 0; t < kFootAiTargets; ++t)
    {
        const float cx = float(t) * 30.0f;
        characters.push_back(std::make_unique<BenchFootCharacter>(cx, 0.0f, 2.0f));
        targets.push_back(std::make_unique<BenchTarget>(*characters.back()));
        for (int m = 0; m < kFootAiGroupSize; ++m)
        {
            const float angle = float(m) * 0.6283f;
            characters.push_back(
                std::make_unique<BenchFootCharacter>(cx + 6.0f * std::sin(angle), 6.0f * std::cos(angle), 0.0f));
            if (!ai->AssignToGroup(characters.back().get(), targets.back().get()))
                state.SkipWithError("a group member was refused");
        }
    }
    const Vector4 point{0.0f, 0.0f, 40.0f, 1.0f};
    for (int g = 0; g < kFootAiGatherers; ++g)
    {
        characters.push_back(std::make_unique<BenchFootCharacter>(float(g), 0.0f, 35.0f));
        characters.back()->m_position.z = 35.0f + float(g);
        if (!ai->AssignToPositionGroup(characters.back().get(), point))
            state.SkipWithError("a gatherer was refused");
    }
    if (ai->GetRecordCount() != OnFootOfficerAi::kMaxRecords)
        state.SkipWithError("not 48 records");
    for (auto _ : state)
    {
        ai->Update(0, true);
        KeepResult(ai->GetSpeechCountdown());
    }
    state.counters["share_of_step"] = benchmark::Counter(double(state.iterations()) * kFootAiStepSeconds,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["obstacles"] = double(ai->GetObstacleCount());
    ai.reset();
    OnFootOfficerAi::SetCounterSource(nullptr, nullptr);
}
BENCHMARK(BM_FootCharacterAiUpdateOf48);
