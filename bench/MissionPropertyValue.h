#pragma once

// A mission property of a plain value, for the mission benchmarks that write their missions.
#include "tools/content/MissionFileWriter.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

/// The property `name` of `type` holding the bytes of `value`.
template <typename T>
MissionPropertySpec MissionPropertyValue(const char* name, uint8_t type, T value)
{
    std::vector<uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return MissionPropertySpec{name, type, std::move(bytes), {}};
}
