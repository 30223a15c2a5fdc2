#pragma once

#include "missions/files/MissionInstance.h"
#include "missions/system/MissionSystemService.h"
#include "tools/content/MissionFileWriter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

/// Writes `spec` into `data`, delivers it into a slot of `system` and activates the missions. On a
/// fault the benchmark is skipped with its reason and no mission is answered; `data` must outlive
/// the mission (it reads the file in place).
inline MissionInstance* AttachActiveMission(MissionSystemService& system, const MissionSpec& spec,
                                            std::vector<uint8_t>& data, benchmark::State& state)
{
    std::string error;
    if (!MissionFileWriter::Write(spec, data, error))
    {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    auto* const mission = static_cast<MissionInstance*>(system.CreateChunkResource());
    if (mission == nullptr || mission->Attach(data.data(), data.size()) != EMissionFileFault_None)
    {
        state.SkipWithError("the mission did not attach");
        return nullptr;
    }
    system.ActivateAll();
    return mission;
}
