// Fuzz target: bytes as a mission's "EM__" entry data, taken into a slot of the mission system as
// the Mission kind's loader does, attached, activated with the rest, stepped 240 times, deactivated,
// handed back and its slot removed at the end of the next step. Every node class registered so far
// takes part. A damaged mission reads as an empty one; the system never holds more than its slots.
#include "fuzz/FuzzCheck.h"
#include "missions/files/MissionInstance.h"
#include "missions/system/MissionSystemService.h"

#include <vector>

namespace
{
constexpr int kSteps = 240;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    // Loaded data lie at a block alignment, as a spooled entry does.
    const std::vector<uint8_t> image(data, data + size);
    MissionSystemService system;
    ChunkInterface* const chunk = system.CreateChunkResource();
    auto* const mission = static_cast<MissionInstance*>(chunk);
    Check(mission != nullptr && system.GetMissionCount() == 1);
    const EMissionFileFault fault = mission->Attach(image.data(), image.size());
    Check(fault == CheckMissionImage(image.data(), image.size()));
    system.ActivateAll();
    // A loaded mission, damaged or not, is active once the system activates.
    Check(!mission->IsLoaded() || mission->IsActive());
    for (int step = 0; step < kSteps; ++step)
        system.Update();
    system.DeactivateAll();
    Check(!mission->IsActive());
    mission->DetachChunk();
    system.ReleaseChunkResource(chunk);
    system.Update();
    Check(system.GetMissionCount() == 0);
    return 0;
}
