#pragma once

#include "core/files/ChunkArchive.h"
#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>
#include <vector>

struct PhysicsBody;
struct PhysicsDataBlob;
struct PhysicsWorld;
struct ShapeSet;

/// The temporary scene the world subsystems will replace: a stack of crates dropped onto the
/// ground and stepped by the physics world. The crates' shape comes from the demo city's physics
/// data; the ground is the world's ground hook, which in play is the streamed city's (the stack
/// stands on the middle region's pavement). What a view needs to draw the crates is here: their
/// transforms and their box size.
class DemoScene
{
public:
    /// Game path of the demo city's archive, whose "GEPM" entry holds the shapes.
    static constexpr const char* kArchivePath = "Cities\\Demo\\Demo.chunk";
    /// Entry of the demo blob holding the crate's box.
    static constexpr uint16_t kCrateShapeSet = 4;
    /// A collision group whose pairs with itself and with the ground's group 0 respond in the game's
    /// group-pair table.
    static constexpr int32_t kCrateCollisionGroup = 5;
    static constexpr int32_t kCrateCount = 3;
    static constexpr float kCrateMass = 20.0f;   // kg
    /// Where the stack stands on the square (x, z), metres; clear of the kiosk in its middle.
    static constexpr float kStackX = 24.0f;
    static constexpr float kStackZ = 32.0f;
    /// Gap left under each crate when it is dropped, metres.
    static constexpr float kDropGap = 0.1f;

    DemoScene() = default;
    ~DemoScene();
    DemoScene(const DemoScene&) = delete;
    DemoScene& operator=(const DemoScene&) = delete;

    /// Loads the demo archive's physics data through the game's file system, registers its shapes in
    /// `world` and drops the crates. False, with nothing left in the world,
    /// when the data cannot be read or the world has no room.
    [[nodiscard]] bool Initialise(PhysicsWorld& world);
    /// Takes the crates and the shapes out of the world again; safe to call twice.
    void Shutdown();

    /// Advances the world by `seconds` (in its fixed sub-steps).
    void Step(float seconds);

    int32_t GetCrateCount() const { return static_cast<int32_t>(m_crates.size()); }
    /// The physics world the crates live in; null before Initialise.
    PhysicsWorld* GetWorld() const { return m_world; }
    /// The world transform (rows 0-2 its axes, row 3 its centre) of crate `index` (below GetCrateCount()).
    const Matrix44& GetCrateTransform(int32_t index) const;
    /// Half extents of every crate's box (zero before Initialise).
    const Vector4& GetCrateHalfExtents() const { return m_crateHalfExtents; }
    /// True when every crate has come to rest asleep.
    bool AreCratesAsleep() const;

private:
    [[nodiscard]] bool LoadPhysicsData();
    /// Where a crate of the stack is dropped: `level` 0 is the lowest.
    Vector4 GetDropPosition(int32_t level) const;

    PhysicsWorld* m_world = nullptr;
    ChunkArchive m_archive;
    /// The physics data entry, 8-aligned; the blob is resolved in place inside it.
    std::vector<uint64_t> m_physicsData;
    PhysicsDataBlob* m_blob = nullptr;
    uint32_t m_blobSlot = 0;
    ShapeSet* m_crateShapes = nullptr;
    Vector4 m_crateHalfExtents{0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<PhysicsBody*> m_crates;
};
