// Fuzz target: bytes as a "LEPR" chunk alone, read by a property reader bound to small tables of
// names, counters, wire collections and actor sets: every binder on every entry of every block,
// raw blocks twice. A chunk that fails the check reads as no blocks.
#include "fuzz/FuzzCheck.h"
#include "fuzz/MissionFuzzBinders.h"
#include "missions/files/MissionFileCheck.h"

#include <vector>

namespace
{
// "LESC" with the names "a" to "h" at indices 0-7.
const uint8_t kStrings[] = {8,   0, 0,   0, 36,  0, 0,   0, 38,  0, 0,   0, 40,  0, 0,   0, 42, 0,
                            0,   0, 44,  0, 0,   0, 46,  0, 0,   0, 48,  0, 0,   0, 50,  0, 0,  0,
                            'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e', 0, 'f', 0, 'g', 0, 'h', 0};
// "LECO" with two counters, "LEWC" with one collection of one wire, "LEAS" with one set of two.
const uint8_t kCounters[] = {2, 0, 0, 0, 1, 0, 5, 0, 2, 0, 6, 0};
const uint8_t kWires[] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 3, 0};
const uint8_t kSets[] = {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::vector<uint8_t> chunk(data, data + size);
    MissionStringTable strings;
    strings.Attach(kStrings, sizeof kStrings);
    MissionCounterTable counters;
    counters.Attach(kCounters, sizeof kCounters);
    WireCollectionTable wires;
    wires.Attach(kWires, sizeof kWires);
    ActorSetTable sets;
    sets.Attach(kSets, sizeof kSets);
    MissionActorTable actors;
    PropertyReader reader;
    reader.Attach(chunk.data(), chunk.size());
    reader.BindTables(3, &strings, &wires, &counters, &actors, &sets);
    const bool sound = CheckPropertyChunk(chunk.data(), chunk.size()) == EMissionFileFault_None;
    Check(sound || reader.GetBlockCount() == 0);
    BindEveryEntry(reader, strings);
    return 0;
}
