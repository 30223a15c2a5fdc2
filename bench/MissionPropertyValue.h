#pragma once

// A mission property of a plain value, for the mission benchmarks that write their missions.
#include "core/maths/Vector4.h"
#include "missions/entities/PathInstance.h"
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

/// A path actor record (type 10) through the two points.
inline MissionRecordSpec MissionPathActor(const Vector4 (&points)[2])
{
    std::vector<uint8_t> path(4 + PathInstance::kPointsOffset + sizeof points);
    const uint16_t length = uint16_t(path.size() - 4);
    std::memcpy(path.data(), &length, 2);
    path[4] = 2;
    std::memcpy(path.data() + 4 + PathInstance::kPointsOffset, points, sizeof points);
    return MissionRecordSpec{10, 0, 0, 0, {MissionPropertySpec{"Path", EPropertyType_RawData, path, {}}}};
}
