#pragma once

// Missions of entity instances for the tests: the mission system (which holds the pools) with a
// delivered mission activated, and the property values the instances read.
#include "core/maths/Matrix44.h"
#include "missions/files/MissionInstance.h"
#include "missions/system/MissionSystemService.h"
#include "tests/missions/files/MissionFixtures.h"

#include <memory>
#include <vector>

inline MissionPropertySpec MatrixProperty(float x, float y, float z)
{
    Matrix44 matrix = Matrix44::Identity();
    matrix.m_rows[3] = Vector4{x, y, z, 1.0f};
    return Property("Matrix", EPropertyType_Matrix, ValueBytes(matrix));
}

inline MissionPropertySpec ShapeProperty(float shape, float a, float b, float c)
{
    struct Shape
    {
        float m_values[4];
    };
    return Property("Primitive", EPropertyType_Block16, ValueBytes(Shape{{shape, a, b, c}}));
}

/// The mission `spec` describes, delivered to the system and activated (null when it could not be); `data`
/// keeps the mission's bytes while it lives.
inline MissionInstance* ActivateMission(MissionSystemService& system, const MissionSpec& spec,
                                        std::vector<std::vector<uint8_t>>& data)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(MissionFileWriter::Write(spec, bytes, error)) << error;
    data.push_back(std::move(bytes));
    auto* const mission = static_cast<MissionInstance*>(system.CreateChunkResource());
    if (mission == nullptr)
        return nullptr;
    EXPECT_EQ(mission->Attach(data.back().data(), data.back().size()), EMissionFileFault_None);
    system.ActivateAll();
    return mission->IsActive() ? mission : nullptr;
}

/// The mission system with its pools, and missions delivered to it and activated.
class EntityMissionTest : public ::testing::Test
{
protected:
    void SetUp() override { m_system = std::make_unique<MissionSystemService>(); }
    void TearDown() override { m_system.reset(); }

    /// The mission `spec` describes, delivered and activated (null when it could not be).
    MissionInstance* Activate(const MissionSpec& spec) { return ActivateMission(*m_system, spec, m_data); }

    std::unique_ptr<MissionSystemService> m_system;
    std::vector<std::vector<uint8_t>> m_data;
};
