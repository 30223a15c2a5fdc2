/*
 * Puts a stack of boxes into a physics world and takes it out again. Initialise loads one archive
 * entry, resolves the physics blob in place, registers it with the world and then adds one body
 * per level with the blob's box shape. The blob lies inside m_physicsData, so that buffer must not
 * be resized or freed before Shutdown has removed the bodies and the blob. A failure on the way
 * runs Shutdown, which accepts a partly built scene.
 */
#include "app/demo/DemoScene.h"

#include "app/demo/DemoEntryReader.h"
#include "core/files/ChunkKinds.h"
#include "core/files/DataFileReport.h"
#include "physics/collision/BroadphaseWorldApi.h"
#include "physics/collision/CollisionShape.h"
#include "physics/world/PhysicsBody.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/PhysicsWorldHooks.h"
#include "physics/collision/ShapeSet.h"

#include <cstring>

namespace
{
/// Bytes of the physics data entry before its blob: the blob slot, then the blob's offset.
constexpr uint32_t kPhysicsDataHeaderBytes = 8;
/// Answer of the world's registration functions on success.
constexpr int32_t kWorldSuccess = 2;

// Copies the bytes instead of casting the pointer, so the read is valid at any alignment. The
// value is taken in the machine's own byte order.
uint32_t ReadU32(const uint8_t* at)
{
    uint32_t value = 0;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

} // namespace

DemoScene::~DemoScene()
{
    Shutdown();
}

Vector4 DemoScene::GetDropPosition(int32_t level) const
{
    // Each crate starts a gap above where it would rest on the one below.
    const float height = 2.0f * m_crateHalfExtents.y;
    // With a half height of 0.5 the centres start at 0.6, 1.7 and 2.8 metres, which leaves 0.1
    // below each box.
    const float y = (0.5f + static_cast<float>(level)) * height + kDropGap * static_cast<float>(level + 1);
    return Vector4(kStackX, y, kStackZ, 0.0f);
}

bool DemoScene::Initialise(PhysicsWorld& world)
{
    Shutdown();
    // Set before loading, because LoadPhysicsData registers the blob with m_world.
    m_world = &world;
    if (!LoadPhysicsData())
    {
        Shutdown();
        return false;
    }
    // A callback that is already installed is kept.
    if (world.GetSurfaceMaterialCallback() == nullptr)
        world.SetSurfaceMaterialCallback(&SurfaceMaterialCallback);

    // Shape 0 exists and is a box, since LoadPhysicsData refuses any other crate set.
    const CollisionShape* box = m_crateShapes->GetShape(0);
    m_crateHalfExtents = Vector4(box->m_dimensions.x, box->m_dimensions.y, box->m_dimensions.z, 0.0f);
    // Principal moments of a solid box: m (b² + c²) / 3 with half extents a, b, c.
    const Vector4& h = m_crateHalfExtents;
    // For 20 kg and half extents of 0.5 each moment is 20 * (0.25 + 0.25) / 3, about 3.33.
    const Vector4 inertia(kCrateMass * (h.y * h.y + h.z * h.z) / 3.0f, kCrateMass * (h.x * h.x + h.z * h.z) / 3.0f,
                          kCrateMass * (h.x * h.x + h.y * h.y) / 3.0f, 0.0f);
    for (int32_t level = 0; level < kCrateCount; ++level)
    {
        PhysicsBody* crate = nullptr;
        if (world.AddBody(m_crateShapes, GetDropPosition(level), Quaternion::Identity(),
                          crate) != kWorldSuccess)
        {
            Shutdown();
            return false;
        }
        // Listed at once, so that Shutdown also removes this body if a later level fails.
        m_crates.push_back(crate);
        crate->SetMass(kCrateMass);
        crate->SetInertia(inertia);
        crate->SetCollisionGroup(kCrateCollisionGroup);
    }
    return true;
}

bool DemoScene::LoadPhysicsData()
{
    if (!m_archive.OpenStreamed(kArchivePath))
        return false;
    // The entry count is no valid index, so it stands for "not found"; the first matching entry
    // wins.
    uint32_t entry = m_archive.EntryCount();
    for (uint32_t index = 0; index < m_archive.EntryCount(); ++index)
    {
        if (m_archive.EntryTag(index) == ChunkKind::kPhysicsData)
        {
            entry = index;
            break;
        }
    }
    if (entry == m_archive.EntryCount())
    {
        ReportDataFile(kArchivePath, std::string(), "holds no physics data entry");
        return false;
    }
    if (!ReadDemoEntry(m_archive, entry, m_physicsData))
        return false;
    const auto refuse = [&](const char* reason) {
        ReportDataEntry(kArchivePath, std::string(), entry, m_archive.EntryTag(entry), reason);
        return false;
    };
    uint8_t* const data = const_cast<uint8_t*>(m_archive.EntryData(entry));
    const uint32_t size = m_archive.EntrySize(entry);
    if (data == nullptr || size < kPhysicsDataHeaderBytes)
        return refuse("shorter than its header");
    // The header is two 32-bit words: the slot to register under, then the blob's offset from the
    // start of the entry.
    const uint32_t slot = ReadU32(data);
    const uint32_t offset = ReadU32(data + sizeof(uint32_t));
    PhysicsDataBlob* blob = nullptr;
    // The bounds are tested before Resolve, so size - offset cannot wrap below zero. An entry of
    // 100 bytes with offset 16 leaves 84 for the blob.
    if (offset < kPhysicsDataHeaderBytes || offset > size || !PhysicsDataBlob::Resolve(data + offset, size - offset, blob))
        return refuse("its physics blob does not resolve");
    ShapeSet* crate = blob->GetShapeSet(kCrateShapeSet);
    if (crate == nullptr || crate->GetCount() != 1 || crate->GetShape(0)->GetKind() != ECollisionShapeKind_Box)
        return refuse("its blob has no one-box crate shape set");
    if (RegisterDataBlob(*m_world, blob, slot) != kWorldSuccess)
        return refuse("its blob slot cannot be taken");
    // Stored only after registration succeeded: a non-null m_blob tells Shutdown that there is a
    // slot to give back.
    m_blob = blob;
    m_blobSlot = slot;
    m_crateShapes = crate;
    return true;
}

void DemoScene::Shutdown()
{
    if (m_world != nullptr)
    {
        // Bodies go before the blob, because they were added with a shape set that belongs to it.
        // The memory behind both is cleared further down, after the world has let go of them.
        for (PhysicsBody* crate : m_crates)
            m_world->RemoveBody(crate);
        if (m_blob != nullptr)
            UnregisterDataBlob(*m_world, m_blobSlot);
    }
    m_crates.clear();
    m_blob = nullptr;
    m_crateShapes = nullptr;
    m_crateHalfExtents = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    m_archive.Close();
    m_physicsData.clear();
    m_world = nullptr;
}

void DemoScene::Step(float seconds)
{
    if (m_world != nullptr)
        m_world->Step(seconds);
}

const Matrix44& DemoScene::GetCrateTransform(int32_t index) const
{
    return m_crates[static_cast<size_t>(index)]->GetTransform();
}

bool DemoScene::AreCratesAsleep() const
{
    for (const PhysicsBody* crate : m_crates)
    {
        if (crate->GetMotionState() != EMotionState_Asleep)
            return false;
    }
    // An empty stack does not count as asleep, so the answer is false before Initialise and after
    // Shutdown.
    return !m_crates.empty();
}
