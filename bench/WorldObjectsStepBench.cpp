// One world step of the world's loose objects with every table full, as a share of the step's
// budget at 120 steps a second: 50 props (30 of them driven by the 30 animators, 20 kinematic and
// drifting), the seven instance lists full (20 physics pieces, 60 debris, 20 fragments, 20 painted
// pieces, 5 grenades, 20 flashes and 10 rockets, the bodies in a real physics world), and litter
// with its 400 pieces laid and up to 30 of them flying, blown up by a car at 50 m/s at each
// disturber scan (every 16 steps). Lists whose entries end (flashes, grenades, rockets, debris) are
// topped up inside the step, so the share includes their adds; litter blown away for good is laid
// again outside the timing.
#include "core/app/timing/GameClock.h"
#include "core/maths/RandomGenerator.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "physics/collision/CollisionShape.h"
#include "physics/collision/ShapeSet.h"
#include "physics/world/PhysicsBody.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/support/world/ChunkBytes.h"
#include "tools/content/PropTableWriter.h"
#include "world/WorldServiceIds.h"
#include "world/chunks/ChunkManager.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/chunks/LookupTables.h"
#include "world/static/Litter.h"
#include "world/static/PropAnimators.h"
#include "world/static/WorldInstanceLists.h"
#include "world/static/WorldProps.h"

#include "bench/KeepResult.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// Builds a self-contained scene, publishes its services in the global ServiceTable and times
// Scene::Step over it. A step updates props, lists and animators, then advances the clock, steps
// the litter and refills the lists, so that the next step starts from full tables again. The
// benchmark loop watches the litter counts and pauses the timer when the patches have to be laid
// again. The services are reached through raw table pointers, so the scene must clear its entries
// when it ends, and only one scene can be live at a time.
constexpr double kStepBudgetSeconds = 1.0 / 120.0;
constexpr uint32_t kTable = 1;
// The table number sits above bit 16 and the model's number below it: table 1, model 1 gives
// 65537. The shift binds tighter than the OR.
constexpr uint32_t kAnimatedModel = kTable << 16 | 1;
constexpr uint32_t kDriftingModel = kTable << 16 | 2;
constexpr uint32_t kPieceModel = kTable << 16 | 3;
constexpr uint32_t kAnimatedProps = 30;
constexpr uint32_t kDriftingProps = 20;
constexpr float kViewerRadiusSquared = 300.0f * 300.0f;
constexpr uint32_t kLitterPatches = 8;

// Centres the row of patches on x = 0: patch 0 is at -52.5 and patch 7 at 52.5. The spacing of 15
// leaves gaps of 5 between patches 10 wide.
float PatchX(uint32_t patch)
{
    return float(patch) * 15.0f - 52.5f;
}

/// The one vehicle that blows the litter about: at 50 m/s through the middle of a patch, the next
/// patch at each of the litter's disturber scans.
class Blower final : public LitterDisturberSource
{
public:
    // Each call that has room writes one disturber and moves on a patch, wrapping after the
    // eighth. A call with no capacity returns early and keeps its place in the cycle.
    uint32_t Gather(LitterDisturber* out, uint32_t capacity) override
    {
        if (capacity == 0)
            return 0;
        out[0].m_position = {PatchX(m_patch), 0.0f, 0.0f, 1.0f};
        out[0].m_velocity = {50.0f, 0.0f, 0.0f, 0.0f};
        m_patch = (m_patch + 1) % kLitterPatches;
        return 1;
    }
    uint32_t m_patch = 0;
};

/// Every service with its tables full.
class Scene
{
public:
    // Works in dependency order: shapes and data tables first, then the clock and the chunk
    // managers in ServiceTable, then the three world services, and last the props, litter and list
    // entries that need them.
    Scene() : m_world(Capacities(), {0.0f, -9.81f, 0.0f, 0.0f}), m_anod(LevelChunkKinds::kAnodRule, 2, 1)
    {
        m_box.m_kind = ECollisionShapeKind_Box;
        m_box.m_dimensions = {0.3f, 0.3f, 0.3f, 0.0f};
        m_box.m_localMatrix = Matrix44::Identity();
        static_cast<void>(m_shapes.Initialise(1, &m_box, 0.6f, 0));

        PropTableWriter writer(kTable);
        for (const uint32_t id : {kAnimatedModel, kDriftingModel, kPieceModel})
        {
            PropTableModel model;
            model.m_modelId = id;
            model.m_physicsFlags = id == kDriftingModel ? 0x20 : 0x01;
            writer.AddModel(model);
        }
        m_propTable = writer.Write();

        ChunkBytes anod(12);
        // The block written below starts at byte 12, so offsets inside it are spelled as 12 + n.
        anod.U32(4, 1).U32(8, 12);
        anod.F32(12 + 4, 1.0f).F32(12 + 12 + 4, 1.5f).U16(12 + 24, 600).U16(12 + 26, 900);
        // A 16-bit form of the model id, with the table number above bit 10: 1 << 10 | 1 is 1025,
        // for the same table and number as kAnimatedModel.
        anod.U16(12 + 28, uint16_t(kTable << 10 | 1)).U8(12 + 30, 0x12).U8(12 + 31, 0x21);
        m_anodImage.Add(LevelChunkKinds::kAnod, 4, anod.m_bytes);
        static_cast<void>(m_anodImage.Attach());
        static_cast<ChunkHandler*>(m_anod.GetChunkInterface())->AttachChunk(m_anodImage.Archive(), 0);

        ChunkBytes glut;
        // Two pairs of an id and a packed model: 21 and 75 both lead to 1027, which is table 1,
        // model 3, the piece model.
        glut.U32(0, 2).U16(8, 21).U16(10, uint16_t(kTable << 10 | 3)).U16(12, 75).U16(14, uint16_t(kTable << 10 | 3));
        m_glutImage.Add(LevelChunkKinds::kGlut, 2, glut.m_bytes);
        static_cast<void>(m_glutImage.Attach());
        m_lookUp.AttachChunk(m_glutImage.Archive(), 0);

        m_clock = GameClock{0.0f, 1};
        // The table does not own what it points to. These three are members of the scene, and the
        // destructor takes the entries out again.
        ServiceTable[EService_GameClock] = &m_clock;
        ServiceTable[EService_AnodChunkManager] = static_cast<ChunkManager*>(&m_anod);
        // Stored through the base pointer, because the table keeps no type: a reader has to cast
        // back to the same type that was stored.
        ServiceTable[EService_IdLookupTable] = static_cast<ChunkResource*>(&m_lookUp);
        m_props = std::make_unique<WorldProps>();
        m_lists = std::make_unique<WorldInstanceLists>();
        m_animators = std::make_unique<PropAnimators>();
        ServiceTable[EWorldService_WorldProps] = m_props.get();
        ServiceTable[EWorldService_WorldInstanceLists] = m_lists.get();
        ServiceTable[EWorldService_PropAnimators] = m_animators.get();
        // Props and lists get the physics world before any prop or body is created for them.
        m_props->SetPhysicsWorld(m_world.Get());
        m_props->AddModelTable(DataBounds(m_propTable.data(), m_propTable.size()));
        m_lists->SetPhysicsWorld(m_world.Get());

        // The first 30 props use the animated model and the other 20 the drifting one, 3 m apart
        // in a single row: prop 0 is at x = -75, prop 29 at 12, prop 30 at 15 and prop 49 at 72.
        for (uint32_t i = 0; i < kAnimatedProps + kDriftingProps; ++i)
        {
            PropSpawnParams params;
            params.Init();
            params.m_modelId = i < kAnimatedProps ? kAnimatedModel : kDriftingModel;
            params.m_matrix.m_rows[3] = {float(i) * 3.0f - 75.0f, 0.0f, 20.0f, 1.0f};
            params.m_linearVelocity = {0.0f, 0.0f, 0.001f, 0.0f};
            params.m_angularVelocity = {0.0f, 0.0005f, 0.0f, 0.0f};
            const PropHandle prop = m_props->CreateProp(params);
            if (i < kAnimatedProps)
                m_animators->Start(m_animators->AttachAnimator(prop));
        }

        // The litter's random generator, kinds and disturber source are set before the first
        // patches are laid.
        m_litter.SetRandom(&m_random);
        const uint8_t kinds[] = {2, 0, 1};
        static_cast<void>(m_litter.TakeKinds(kinds, sizeof(kinds)));
        m_litter.SetDisturberSource(&m_blower);
        RefillLitter();
        TopUp();
    }

    ~Scene()
    {
        // Taken down in the reverse order of creation, while the clock and the chunk managers are
        // still in the table. The entries are nulled afterwards, so nothing later finds a pointer
        // into this scene.
        m_animators.reset();
        m_lists.reset();
        m_props.reset();
        for (int id : {int(EService_GameClock), int(EService_AnodChunkManager), int(EService_IdLookupTable),
                       int(EWorldService_WorldProps), int(EWorldService_WorldInstanceLists),
                       int(EWorldService_PropAnimators)})
            ServiceTable[id] = nullptr;
    }

    /// 400 resting pieces on eight patches of 50 beside the viewer.
    void RefillLitter()
    {
        // Resets around the same point that Step passes as the viewer, before the patches are
        // placed afresh.
        m_litter.ResetAt({0.0f, 0.0f, 0.0f, 1.0f});
        LitterPatch patches[kLitterPatches];
        for (uint32_t i = 0; i < kLitterPatches; ++i)
        {
            // Starting 5 short of the centre on both axes, with sides of 10, centres the patch:
            // patch 0 covers x from -57.5 to -47.5 and z from -5 to 5.
            patches[i].m_origin = {PatchX(i) - 5.0f, 0.0f, -5.0f, 1.0f};
            patches[i].m_startSide = {0.0f, 0.0f, 10.0f, 0.0f};
            patches[i].m_endSide = patches[i].m_startSide;
            patches[i].m_edge = {10.0f, 0.0f, 0.0f, 0.0f};
            // The eight patches share the litter's capacity by integer division, so kMaxPieces has
            // to be a multiple of kLitterPatches for the litter to start full.
            patches[i].m_count = Litter::kMaxPieces / kLitterPatches;
        }
        m_litter.PlacePatches(patches, kLitterPatches);
    }

    // Static because the constructor calls it in its initialiser list, before the scene's members
    // exist.
    static PhysicsWorldCapacities Capacities()
    {
        PhysicsWorldCapacities capacities;
        capacities.m_bodies = 64;
        return capacities;
    }

    // The pointer starts as null and the result of AddBody is not looked at, so callers test the
    // pointer to learn whether a body was made. The bodies share one box shape set.
    PhysicsBody* Body(float x)
    {
        PhysicsBody* body = nullptr;
        m_world->AddBody(&m_shapes, {x, 1.0f, 30.0f, 1.0f}, Quaternion::Identity(), body);
        return body;
    }

    /// Fills every list to its capacity.
    void TopUp()
    {
        WorldInstanceLists& lists = *m_lists;
        // Moves the spawn point 1 m a step and wraps after 64: step 0 gives x = -32, step 63 gives
        // 31 and step 64 gives -32 again. Entries added in different steps are thus spread out.
        const float x = float(m_step % 64) - 32.0f;
        // Leaves the loop when no body can be made or the list refuses the record; without that
        // exit a failed add would repeat forever.
        while (!lists.GetPieces().IsFull())
        {
            PieceSpawnRecord record;
            record.m_body = Body(x);
            record.m_modelId = kPieceModel;
            record.m_userPointer = 1;
            if (record.m_body == nullptr || !lists.AddPhysicsPiece(record))
                break;
        }
        while (!lists.GetPaintedPieces().IsFull())
        {
            PieceSpawnRecord record;
            record.m_body = Body(x);
            record.m_modelId = kPieceModel;
            if (record.m_body == nullptr || !lists.AddPaintedPiece(record))
                break;
        }
        // Has no exit for a failed add, so it relies on AddDebris bringing the list closer to full
        // each time. The fragment and flash loops rely on the same.
        while (!lists.GetDebris().IsFull())
        {
            DebrisSpawnRecord record;
            record.m_matrix.m_rows[3] = {x, 2.0f, 0.0f, 1.0f};
            record.m_linearVelocity = {1.0f, 4.0f, 0.5f, 0.0f};
            record.m_angularVelocity = {1.0f, 0.5f, 0.0f, 0.0f};
            record.m_modelId = kPieceModel;
            lists.AddDebris(record);
        }
        while (!lists.GetFragments().IsFull())
        {
            FragmentSpawnRecord record;
            record.m_matrix.m_rows[3] = {x, 0.0f, 5.0f, 1.0f};
            lists.AddFragment(record);
        }
        while (!lists.GetGrenades().IsFull())
        {
            GrenadeSpawnRecord record;
            record.m_position = {x, 1.0f, -10.0f, 1.0f};
            record.m_velocity = {0.0f, 3.0f, 5.0f, 0.0f};
            if (!lists.AddGrenade(record))
                break;
        }
        while (!lists.GetFlashes().IsFull())
            lists.AddFlash({});
        while (!lists.GetRockets().IsFull())
        {
            RocketSpawnRecord record;
            record.m_position = {x, 3.0f, 0.0f, 1.0f};
            // The starting speed is about 10.4, the length of (10, 0, 3), which is below the
            // target speed of 25, so a new rocket still has speed to gain.
            record.m_velocity = {10.0f, 0.0f, 3.0f, 0.0f};
            record.m_targetSpeed = 25.0f;
            record.m_mode = RocketSpawnRecord::kAcceleratingMode;
            record.m_count = int32_t(RocketRecord::kRange);
            if (!lists.AddRocket(record))
                break;
        }
    }

    // The step number is raised first because both the clock and the spawn position in TopUp
    // derive from it. TopUp comes last, to replace the entries that ended during the updates.
    void Step()
    {
        ++m_step;
        const Vector4 viewer{0.0f, 0.0f, 0.0f, 1.0f};
        m_props->Update(viewer, kViewerRadiusSquared);
        m_lists->Update(0.0f, 0.0f, kViewerRadiusSquared);
        m_animators->Update(0.0f, 0.0f, kViewerRadiusSquared);
        // Set after the first three updates, so during those the clock still shows the earlier
        // count, and the litter is the first to see the new one.
        m_clock.m_worldTickCount = int32_t(m_step);
        m_litter.Step(viewer);
        TopUp();
    }

    uint32_t m_step = 0;
    // Declared ahead of the services, shapes and tables, so it is destroyed after them; the
    // services are already gone by then, as the destructor resets them.
    ScopedPhysicsWorld m_world;
    CollisionShape m_box{};
    ShapeSet m_shapes{};
    std::vector<uint8_t> m_propTable;
    ChunkManager m_anod;
    ChunkImage m_anodImage;
    ChunkImage m_glutImage;
    IdLookupTable m_lookUp;
    GameClock m_clock{};
    RandomGenerator m_random{77};
    // The litter holds a pointer to this, which stays valid because the litter is declared later
    // and destroyed earlier.
    Blower m_blower;
    std::unique_ptr<WorldProps> m_props;
    std::unique_ptr<WorldInstanceLists> m_lists;
    std::unique_ptr<PropAnimators> m_animators;
    Litter m_litter;
};

// Building the scene falls outside the timed loop. The counts of flying pieces are read after each
// step, before any refill, so a refill does not disturb the mean or the peak.
void BM_WorldObjectsStepWithFullTables(benchmark::State& state)
{
    Scene scene;
    uint64_t flying = 0;
    uint32_t mostFlying = 0;
    for (auto _ : state)
    {
        scene.Step();
        const uint32_t now = scene.m_litter.GetFlyingCount();
        flying += now;
        mostFlying = std::max(mostFlying, now);
        // Pieces blown away are gone for good: the patches are laid again, outside the timing.
        if (scene.m_litter.GetRestingCount() + now < Litter::kMaxPieces - Litter::kMaxFlying)
        {
            // Reached once more pieces are lost than may fly at one time. With 400 pieces and 30
            // flying at most the limit is 370: 345 resting and 20 flying make 365 and cause a
            // refill, while 350 and 20 do not.
            state.PauseTiming();
            scene.RefillLitter();
            state.ResumeTiming();
        }
    }
    KeepResult(flying);
    state.counters["props"] = double(scene.m_props->GetActiveCount());
    state.counters["animators"] = double(scene.m_animators->GetActiveCount());
    state.counters["litter_resting"] = double(scene.m_litter.GetRestingCount());
    // The mean is taken over steps, since one sample is added per iteration.
    state.counters["litter_flying_mean"] = double(flying) / double(state.iterations());
    state.counters["litter_flying_most"] = double(mostFlying);
    uint32_t entries = 0;
    for (uint32_t list = 0; list < WorldInstanceLists::EList_Count; ++list)
        entries += scene.m_lists->GetCount(list);
    state.counters["list_entries"] = double(entries);
    // The rate flag divides the budgeted seconds by the elapsed time and the invert flag turns
    // that over, leaving elapsed time over budget. For example, 1200 steps have a budget of 10 s;
    // if they take 1 s, the result is 0.1, a tenth of the budget.
    state.counters["share_of_step_budget"] = benchmark::Counter(
        double(state.iterations()) * kStepBudgetSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WorldObjectsStepWithFullTables);
} // namespace
