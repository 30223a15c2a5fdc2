// A mission's activation cost: a generated mission of 1024 nodes with 16 keys each is attached
// (the whole check and the tables), then every key of every node block is bound by name, as the
// nodes' initialisation does. "step_fraction" is the time of one attach and bind over the 8.33 ms
// of one world step, measured in the thread's processor time so that a loaded machine does not
// inflate it.
#include "core/maths/Matrix44.h"
#include "core/text/TextRef.h"
#include "missions/files/MissionInstance.h"
#include "tools/content/MissionFileWriter.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Builds one mission image in memory, then measures taking it into a new MissionInstance, once
// with the binding of its keys and once without. KeyName and Key fix what each key slot is called
// and holds, and LargeMission writes those slots into every node. BindKeys reads them back by the
// same names and the same key % 8 rule, so the two switches must change together. The image is
// made before the timed loops and outlives the instances attached to it.
constexpr uint32_t kNodes = 1024;
constexpr uint32_t kKeys = 16;
constexpr double kStepSeconds = 1.0 / 120.0;

// Copies the value's bytes as they lie in memory, so T must be trivially copyable and the byte
// order is the host's: the int32_t 3 becomes 03 00 00 00 on a little-endian machine.
template <typename T>
std::vector<uint8_t> Bytes(T value)
{
    std::vector<uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

/// The key's name: its type and its slot, so that a search passes the keys before it.
std::string KeyName(uint32_t key)
{
    // Nine fixed characters, at most ten digits and the terminator fit in 32 bytes. Key 7 gives
    // "Node Key 07".
    char name[32];
    std::snprintf(name, sizeof name, "Node Key %02u", unsigned(key));
    return name;
}

// The 16 slots hold each of the eight types twice: key 11 gives 11 % 8 = 3, a matrix, as key 3
// does.
MissionPropertySpec Key(uint32_t key)
{
    MissionPropertySpec property;
    property.m_name = KeyName(key);
    switch (key % 8)
    {
    case 0:
        property.m_type = EPropertyType_Integer;
        property.m_value = Bytes<int32_t>(0);
        break;
    case 1:
        property.m_type = EPropertyType_Scalar;
        property.m_value = Bytes<float>(2.5f);
        break;
    case 2:
        property.m_type = EPropertyType_Flags;
        property.m_value = Bytes<uint32_t>(0x10001);
        break;
    case 3:
        property.m_type = EPropertyType_Matrix;
        property.m_value = Bytes(Matrix44::Identity());
        break;
    case 4:
        property.m_type = EPropertyType_ActorReference;
        // The mission is written without actors, so the key refers to none and is read back with
        // BindActorOrNone.
        property.m_value = Bytes<int32_t>(-1);
        break;
    case 5:
        property.m_type = EPropertyType_WireCollection;
        property.m_value = Bytes<int32_t>(0);
        break;
    case 6:
        property.m_type = EPropertyType_LocalisedString;
        property.m_value = Bytes<int32_t>(3);
        break;
    default:
        property.m_type = EPropertyType_Boolean;
        property.m_value = {1};
        break;
    }
    return property;
}

// Time the thread spends asleep or preempted does not count. Only the difference of two readings
// taken on the same thread has a meaning.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::vector<uint8_t> LargeMission()
{
    MissionSpec spec;
    spec.m_id = 11;
    spec.m_counters = {{0, 0}};
    spec.m_wireCollections = {{{1, 1}}};
    for (uint32_t node = 0; node < kNodes; ++node)
    {
        MissionRecordSpec record{3, 0, 11, node, {}};
        for (uint32_t key = 0; key < kKeys; ++key)
            record.m_properties.push_back(Key(key));
        spec.m_nodes.push_back(record);
    }
    std::vector<uint8_t> data;
    std::string error;
    if (!MissionFileWriter::Write(spec, data, error))
        std::fprintf(stderr, "the benchmark's mission cannot be written: %s\n", error.c_str());
    return data;
}

// Binds the keys of the block the reader stands on; moving to the next block is left to the
// caller. Both keys of a type share one target, so key 11's matrix overwrites key 3's.
void BindKeys(PropertyReader& reader, const std::vector<std::string>& names, uint64_t& found)
{
    int32_t integer = 0;
    float scalar = 0.0f;
    uint32_t flags = 0;
    Matrix44 matrix{};
    EntityInstance* actor = nullptr;
    WireCollection wires;
    TextRef text;
    uint8_t boolean = 0;
    for (uint32_t key = 0; key < kKeys; ++key)
    {
        const char* const name = names[key].c_str();
        bool bound = false;
        switch (key % 8)
        {
        case 0:
            bound = reader.BindInteger(name, integer);
            break;
        case 1:
            bound = reader.BindScalar(name, scalar);
            break;
        case 2:
            bound = reader.BindFlags(name, flags);
            break;
        case 3:
            bound = reader.BindMatrix(name, matrix);
            break;
        case 4:
            bound = reader.BindActorOrNone(name, actor);
            break;
        case 5:
            bound = reader.BindWireCollection(name, wires);
            break;
        case 6:
            bound = reader.BindLocalisedText(name, text);
            break;
        default:
            bound = reader.BindBoolean(name, boolean);
            break;
        }
        found += bound ? 1 : 0;
    }
    // Makes the matrix count as used, so that the stores into it cannot be dropped.
    benchmark::DoNotOptimize(matrix);
}

void BM_MissionAttachAndBindEveryKey(benchmark::State& state)
{
    const std::vector<uint8_t> data = LargeMission();
    // Made before the loop, which keeps the formatting and allocation of the names out of the
    // measured time.
    std::vector<std::string> names;
    for (uint32_t key = 0; key < kKeys; ++key)
        names.push_back(KeyName(key));
    double seconds = 0.0;
    uint64_t found = 0;
    for (auto _ : state)
    {
        const double start = ThreadSeconds();
        // A new instance each time, so that no iteration starts from the tables of the last. Its
        // construction is measured; its destructor runs after the second clock reading.
        MissionInstance mission;
        mission.Attach(data.data(), data.size());
        PropertyReader& reader = mission.NodeProperties();
        reader.Rewind();
        // The reader and the node index must step together: Rewind comes first, and NextBlock runs
        // after each node's keys.
        for (uint32_t node = 0; node < mission.Nodes().Count(); ++node, reader.NextBlock())
            BindKeys(reader, names, found);
        mission.DetachChunk();
        seconds += ThreadSeconds() - start;
    }
    // Each iteration must bind 1024 * 16 = 16384 keys, so ten must give 163840. With fewer, the
    // time would cover less work than the benchmark's name says. The cast keeps the product in 64
    // bits.
    if (found != uint64_t(state.iterations()) * kNodes * kKeys)
        state.SkipWithError("not every key was bound");
    // The mean time of an iteration over 1/120 s: 1 ms gives 0.001 * 120 = 0.12.
    state.counters["step_fraction"] = seconds / double(state.iterations()) / kStepSeconds;
    state.counters["bytes"] = double(data.size());
}
BENCHMARK(BM_MissionAttachAndBindEveryKey)->Unit(benchmark::kMillisecond);

/// The attach alone: the check of every chunk and block, and the tables.
void BM_MissionAttachOnly(benchmark::State& state)
{
    const std::vector<uint8_t> data = LargeMission();
    double seconds = 0.0;
    for (auto _ : state)
    {
        // The measured span is that of the full benchmark without the key loop, so the two
        // fractions differ by about the cost of binding.
        const double start = ThreadSeconds();
        MissionInstance mission;
        benchmark::DoNotOptimize(mission.Attach(data.data(), data.size()));
        mission.DetachChunk();
        seconds += ThreadSeconds() - start;
    }
    state.counters["step_fraction"] = seconds / double(state.iterations()) / kStepSeconds;
}
BENCHMARK(BM_MissionAttachOnly)->Unit(benchmark::kMillisecond);
} // namespace
