// The seed corpus of the blob resolver's fuzz target is written by the content builder's blob writer:
// run this test with TAMSOL_WRITE_PHYSICS_BLOB_SEEDS=<folder> to (re)write the seed files there.
#include "physics/collision/PhysicsDataBlob.h"

#include "tools/content/PhysicsBlobWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Matrices here keep the axes in rows 0 to 2 and the position in row 3, whose w must be 1.
Matrix44 At(float x, float y, float z)
{
    Matrix44 m = Matrix44::Identity();
    m.m_rows[3] = {x, y, z, 1.0f};
    return m;
}

// One seed file: its name, its bytes and the answer the resolver must give for them.
struct BlobSeed
{
    std::string m_name;
    std::vector<uint8_t> m_bytes;
    bool m_sound;
};

// Builds three sound blobs and two damaged copies of the vehicle, so the corpus reaches both
// accepting and refusing paths.
std::vector<BlobSeed> MakeBlobSeeds()
{
    std::vector<BlobSeed> seeds;
    seeds.push_back({"empty.blob", PhysicsBlobWriter().Write(), true});

    PhysicsBlobWriter vehicle;
    PhysicsBlobShapeSet chassis;
    chassis.m_shapes.push_back(PhysicsBlobShape::Box({2.2f, 0.8f, 1.0f, 0.0f}, At(0.0f, 0.6f, 0.0f), 0));
    chassis.m_shapes.push_back(PhysicsBlobShape::Box({2.0f, 0.4f, 0.9f, 0.0f}, At(0.0f, 0.4f, 0.0f), 0));
    chassis.m_shapes.push_back(PhysicsBlobShape::Box({1.0f, 0.35f, 0.85f, 0.0f}, At(-0.3f, 1.0f, 0.0f), 2));
    PhysicsBlobShapeSet wheel;
    // The rows move x to y, y to z and z to x. This is a pure rotation that lays the wheel's local
    // y axis along z.
    Matrix44 wheelAxis = At(0.0f, 0.0f, 0.0f);
    wheelAxis.m_rows[0] = {0.0f, 1.0f, 0.0f, 0.0f};
    wheelAxis.m_rows[1] = {0.0f, 0.0f, 1.0f, 0.0f};
    wheelAxis.m_rows[2] = {1.0f, 0.0f, 0.0f, 0.0f};
    wheel.m_shapes.push_back(PhysicsBlobShape::Cylinder(0.35f, 0.12f, wheelAxis, 33));
    PhysicsBlobShapeSet debris;
    debris.m_flags = 3;
    debris.m_shapes.push_back(PhysicsBlobShape::Sphere(0.3f, At(0.0f, 0.3f, 0.0f), 18));
    vehicle.AddShapeSet(chassis);
    vehicle.AddShapeSet(wheel);
    vehicle.AddShapeSet(debris);
    seeds.push_back({"vehicle.blob", vehicle.Write(), true});

    PhysicsBlobWriter props;
    for (int i = 0; i < 8; ++i)
    {
        PhysicsBlobShapeSet prop;
        // Widths run from 0.5 to 2.25 and the last argument from 0 to 63, so the sets differ from
        // one another.
        prop.m_shapes.push_back(
            PhysicsBlobShape::Box({0.5f + 0.25f * i, 1.0f, 0.5f, 0.0f}, At(0.0f, 1.0f, 0.0f), static_cast<uint8_t>(i * 9)));
        props.AddShapeSet(prop);
    }
    seeds.push_back({"props.blob", props.Write(), true});

    std::vector<uint8_t> resolved = vehicle.Write();
    // The whole tag is cleared first, so that no byte of the written tag remains behind the eight
    // copied characters.
    std::memset(resolved.data() + PhysicsDataBlob::kTagOffset, 0, PhysicsDataBlob::kTagSize);
    std::memcpy(resolved.data() + PhysicsDataBlob::kTagOffset, "resolved", 8);
    seeds.push_back({"resolved-tag.blob", resolved, false});

    std::vector<uint8_t> longShapes = vehicle.Write();
    // The header takes 32 bytes and each table entry 16, so byte 48 is the low byte of the second
    // entry's shape count. The blob holds five shapes in all.
    longShapes[48] = 9; // the wheel set claims more shapes than the blob holds
    seeds.push_back({"shape-count-past-end.blob", longShapes, false});
    return seeds;
}

// Checks every seed on each run, and writes files only when the environment variable names a
// folder.
TEST(PhysicsBlobSeeds, WriterBlobsResolveAndDamagedSeedsAreRefused)
{
    const char* const folder = std::getenv("TAMSOL_WRITE_PHYSICS_BLOB_SEEDS");
    for (const BlobSeed& seed : MakeBlobSeeds())
    {
        // Word-aligned copy, as the chunk loader hands blobs over.
        std::vector<uint32_t> words((seed.m_bytes.size() + 3) / 4 + 1);
        // The spare word keeps the buffer from being empty, while Resolve is still told the true
        // byte count.
        std::memcpy(words.data(), seed.m_bytes.data(), seed.m_bytes.size());
        PhysicsDataBlob* blob = nullptr;
        EXPECT_EQ(PhysicsDataBlob::Resolve(words.data(), seed.m_bytes.size(), blob), seed.m_sound) << seed.m_name;
        if (folder != nullptr)
        {
            // Writes the seed's own bytes, not the copy given to Resolve. The folder must already
            // exist, as opening a stream does not create it, and the assertion then ends the test.
            std::ofstream file(std::filesystem::path(folder) / seed.m_name, std::ios::binary);
            file.write(reinterpret_cast<const char*>(seed.m_bytes.data()), static_cast<std::streamsize>(seed.m_bytes.size()));
            ASSERT_TRUE(file.good()) << seed.m_name;
        }
    }
}
} // namespace
