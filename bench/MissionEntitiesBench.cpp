// The per-step costs of the mission entities' queries: the nearest living member of a set of 64
// characters, the all-down evaluation of that set, and the impact listener list handing 200
// contacts to 5 listeners. "step_fraction" is one call's time over the 8.33 ms of one world step,
// measured in the thread's processor time.
#include "missions/entities/ActorQueries.h"
#include "physics/world/PhysicsBody.h"
#include "world/ImpactListenerList.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace
{
// Measures three queries on data built before each timed loop. BenchSet joins 64 BenchCharacter
// objects, an actor table and a set written as raw words into the ActorSet that the first two
// benchmarks query. The third passes contacts between eight bodies to a full listener list. The
// loops sum the thread's time around the calls, and the results go through DoNotOptimize so that
// the work is not removed.
constexpr double kStepSeconds = 1.0 / 120.0;
constexpr uint32_t kMembers = 64;
constexpr int32_t kContacts = 200;

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

/// A living character at a place.
class BenchCharacter final : public EntityInstance, public ActorStateQuery
{
public:
    explicit BenchCharacter(const Vector4& position) : m_position(position) {}
    uint32_t GetTypeId() const override { return EEntityTypeId_Character; }
    Vector4 GetActorPosition() const override { return m_position; }
    // Constant, so the set never loses a living member and every iteration queries the same state.
    float GetActorHealth() const override { return 1.0f; }

private:
    Vector4 m_position;
};

/// 64 characters in a mission's actor list and one set holding them all.
struct BenchSet
{
    BenchSet()
    {
        // The set data in 32-bit words: one set, its 64 members, then the indices 0 to 63, which
        // makes 66 words or 264 bytes.
        std::vector<uint32_t> words{1, kMembers};
        for (uint32_t i = 0; i < kMembers; ++i)
        {
            // Each character is its own heap object, so the pointer given to m_actors stays valid
            // when the vector grows.
            m_characters.push_back(std::make_unique<BenchCharacter>(Vector4{float(i), 0.0f, float(i % 7), 1.0f}));
            m_actors.AddInstance(m_characters.back().get());
            words.push_back(i);
        }
        m_data.resize(words.size() * 4);
        std::memcpy(m_data.data(), words.data(), m_data.size());
        m_sets.Attach(m_data.data(), m_data.size());
        ActorSetView view;
        m_sets.GetSet(0, view);
        m_set = ActorSet(view, &m_actors);
    }

    // Declared first and so destroyed last: the characters outlive the table and the set that
    // refer to them.
    std::vector<std::unique_ptr<BenchCharacter>> m_characters;
    MissionActorTable m_actors;
    ActorSetTable m_sets;
    std::vector<uint8_t> m_data;
    ActorSet m_set;
};

void BM_FindNearestLivingMemberOf64(benchmark::State& state)
{
    BenchSet bench;
    double seconds = 0.0;
    for (auto _ : state)
    {
        const double start = ThreadSeconds();
        // Character 31 stands at (31, 0, 31 % 7 = 3), 0.5 m from this point, and character 32 at
        // (32, 0, 4), about 1.12 m away. The nearest is thus in the middle of the list, not at an
        // end.
        benchmark::DoNotOptimize(FindNearestLivingMember(bench.m_set, Vector4{31.5f, 0.0f, 3.0f, 1.0f}));
        seconds += ThreadSeconds() - start;
    }
    state.counters["step_fraction"] = seconds / double(state.iterations()) / kStepSeconds;
}
BENCHMARK(BM_FindNearestLivingMemberOf64);

void BM_EvaluateSetOf64(benchmark::State& state)
{
    BenchSet bench;
    double seconds = 0.0;
    int32_t tick = 0;
    for (auto _ : state)
    {
        const double start = ThreadSeconds();
        // The tick rises with every call, so an answer kept for one tick could not serve the next.
        benchmark::DoNotOptimize(bench.m_set.Evaluate(++tick));
        seconds += ThreadSeconds() - start;
    }
    state.counters["step_fraction"] = seconds / double(state.iterations()) / kStepSeconds;
}
BENCHMARK(BM_EvaluateSetOf64);

class BenchListener final : public ImpactListener
{
public:
    explicit BenchListener(PhysicsBody* body) : m_body(body) {}
    PhysicsBody* GetWatchedObject() const override { return m_body; }
    void OnImpact(PhysicsBody* /*other*/, const Vector4& /*impulse*/, float magnitude, bool /*weaponHit*/) override
    {
        m_total += magnitude;
    }
    PhysicsBody* m_body;
    float m_total = 0.0f;
};

void BM_Notify200ContactsTo5Listeners(benchmark::State& state)
{
    // Sized once, because the listeners keep pointers to the elements. Listener i watches body i,
    // so kCapacity must not exceed 8.
    std::vector<PhysicsBody> bodies(8);
    std::vector<BenchListener> listeners;
    for (int32_t i = 0; i < ImpactListenerList::kCapacity; ++i)
        listeners.emplace_back(&bodies[size_t(i)]);
    ImpactListenerList list;
    // A second loop, since growing the vector can move the listeners; their addresses are taken
    // once all are in place.
    for (BenchListener& listener : listeners)
        list.Add(&listener);
    double seconds = 0.0;
    for (auto _ : state)
    {
        const double start = ThreadSeconds();
        // The pairs repeat every eight contacts: 0 with 3, 1 with 4, up to 7 with 2. In 200
        // contacts each body comes 25 times as the first and 25 times as the second.
        for (int32_t contact = 0; contact < kContacts; ++contact)
            list.Notify(&bodies[size_t(contact % 8)], &bodies[size_t((contact + 3) % 8)],
                        Vector4{1.0f, float(contact), 0.0f, 0.0f}, 0);
        seconds += ThreadSeconds() - start;
    }
    benchmark::DoNotOptimize(listeners[0].m_total);
    // An iteration is the whole batch of 200 contacts, so one contact costs a 200th of this
    // fraction.
    state.counters["step_fraction"] = seconds / double(state.iterations()) / kStepSeconds;
}
BENCHMARK(BM_Notify200ContactsTo5Listeners);
} // namespace
