// The weapons' hot paths against the 8.33 ms world step: a five-pellet shotgun shot and a type-14
// burst round into a crowd of 48 characters over a physics world with ground, auto-aim's cone
// choice over 32 gathered candidates, and an explosion among the 48 characters, and among them with
// 200 prop instances of a loaded set and 8 cars with dynamic bodies.
#include "bench/BenchNowAnimations.h"
#include "bench/BenchVehicleSystem.h"
#include "bench/KeepResult.h"
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "characters/animation/CharacterModelRoster.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "physics/collision/CollisionShape.h"
#include "physics/collision/ShapeSet.h"
#include "tests/physics/queries/RayQueryTestScene.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/support/world/StaticSetBytes.h"
#include "tests/support/world/StaticSetSender.h"
#include "tests/vehicles/system/SystemTestVehicles.h"
#include "tools/content/PropTableWriter.h"
#include "tools/content/StaticRegionWriter.h"
#include "world/chunks/JnrChunk.h"
#include "world/WorldServiceIds.h"
#include "world/static/PackedPlacement.h"
#include "world/static/PortalVisibility.h"
#include "world/static/WorldProps.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "vehicle_use/weapons/fire/AutoAim.h"
#include "vehicle_use/weapons/fire/WeaponFireService.h"
#include "world/seams/SimulationSeams.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
// 1/120 s is the 8.33 ms step; WeaponBudgetShare sets each benchmark's time per iteration against
// it.
constexpr double kWeaponStepSeconds = 1.0 / 120.0;
constexpr int32_t kCrowd = 48;
constexpr int32_t kBenchType = 88;

/// 48 characters standing in rows ahead of the origin on ground, who take no harm, and the
/// weapon definitions and fire.
class WeaponScene
{
public:
    // The clock and the roster go into the service table, and the ground into the physics world,
    // before the manager is initialised and spawns. The manager itself is already constructed by
    // then through its member initialiser, so only Initialise and later calls run with these
    // entries set.
    WeaponScene()
    {
        m_clock.m_worldTickCount = 0;
        ServiceTable[EService_GameClock] = &m_clock;
        ServiceTable[EService_CharacterModelRoster] = static_cast<CharacterRosterService*>(&m_roster);
        m_roster.SetEra(1);
        m_roster.OnLoaded(kBenchType, 1);
        RayTestGround::Install(*m_physics.Get(), 0.0f);
        ServiceTable[EWorldService_CharacterManager] = static_cast<CharacterManagerService*>(m_manager.get());
        m_manager->Initialise();
        for (int32_t i = 0; i < kCrowd; ++i)
        {
            CharacterFootSpawn spawn;
            // Six rows of eight: x runs from -2.5 to 2.4 and z from 4.0 to 11.5. Character 10, for
            // example, is third in the second row, at x = 2 * 0.7 - 2.5 = -1.1 and z = 5.5.
            spawn.m_position = Vector4{float(i % 8) * 0.7f - 2.5f, 0.0f, float(i / 8) * 1.5f + 4.0f, 1.0f};
            spawn.m_characterType = kBenchType;
            // The first four rows (32 characters) go to list 5 and the last two (16) to list 4.
            // The benchmarks read entry 0 of list 5, so that list must not be left empty.
            spawn.m_list = i < 32 ? 5 : 4;
            Character* const character = m_manager->SpawnCharacterAt(spawn);
            // A missing character would leave a smaller crowd than the benchmark names promise, so
            // the run ends instead of timing it.
            if (character == nullptr)
                std::abort();
            // The same characters are hit on every iteration; with a zero factor their health does
            // not run down and later iterations meet the same crowd as the first.
            character->SetDamageFactor(0.0f);
        }
        m_definitions.SetDefaults();
        ServiceTable[EWorldService_WeaponDefinitions] = &m_definitions;
    }
    ~WeaponScene()
    {
        ServiceTable[EWorldService_WeaponDefinitions] = nullptr;
        // The manager is ended here, not with the other members, so that its destructor still
        // finds itself, the roster and the clock in the table. The entries are then cleared before
        // the objects they point to go away.
        m_manager.reset();
        ServiceTable[EWorldService_CharacterManager] = nullptr;
        ServiceTable[EService_CharacterModelRoster] = nullptr;
        ServiceTable[EService_GameClock] = nullptr;
    }

    GameClock m_clock{};
    BenchNowAnimations m_animations;
    ScopedPhysicsWorld m_physics;
    CharacterModelRoster m_roster;
    std::unique_ptr<CharacterManager> m_manager = std::make_unique<CharacterManager>();
    WeaponDefinitions m_definitions;
    WeaponFireService m_fire;
};

// Must be called after the timed loop, when the iteration count is final. The rate flag divides
// iterations * step by the measured time and the invert flag flips that, giving time / (iterations
// * step): 1000 iterations in 0.0833 s give 0.0833 / 8.33 = 0.01, one hundredth of a step.
void WeaponBudgetShare(benchmark::State& state)
{
    state.counters["share_of_step"] = benchmark::Counter(double(state.iterations()) * kWeaponStepSeconds,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/// 32 points in the cone ahead, answered to every gather.
class ConeCandidates final : public ProximityListService
{
public:
    ConeCandidates()
    {
        // Four rows of eight: x from -3.5 to 3.5, z from 10 to 22. Point 13, for example, lies at
        // x = 5 - 3.5 = 1.5 and z = 10 + 4 = 14.
        for (uint32_t i = 0; i < kCount; ++i)
            m_references[i].SetPoint({float(i % 8) - 3.5f, 0.0f, 10.0f + float(i / 8) * 4.0f, 1.0f});
    }
    // Position and radius are ignored, so the cost of a real gather stays out of the timing and
    // the choice has 32 candidates each time.
    uint32_t GatherNear(const Vector4&, float) override { return kCount; }
    TargetRef* Entry(uint32_t i) override { return i < kCount ? &m_references[i] : nullptr; }

    static constexpr uint32_t kCount = 32;
    TargetRef m_references[kCount];
};
} // namespace

/// One trigger pull of a weapon of the type, again and again, into the crowd.
static void FireIntoTheCrowd(benchmark::State& state, int32_t weaponType)
{
    WeaponScene scene;
    // Built once before the loop, so its construction is not timed and every iteration fires the
    // same weapon.
    const Weapon weapon(scene.m_definitions.GetDefinition(weaponType), 0, 8, false, 0);
    for (auto _ : state)
    {
        scene.m_fire.FireShot({0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, weapon, nullptr, 0.0f, 0);
        KeepResult(scene.m_manager->GetList(5).m_characters[0]->GetHealth());
    }
    WeaponBudgetShare(state);
}

static void BM_FivePelletShotAmong48Characters(benchmark::State& state)
{
    FireIntoTheCrowd(state, 5);
}
BENCHMARK(BM_FivePelletShotAmong48Characters);

static void BM_Type14RoundAmong48Characters(benchmark::State& state)
{
    FireIntoTheCrowd(state, 14);
}
BENCHMARK(BM_Type14RoundAmong48Characters);

static void BM_SelectInConeOver32Candidates(benchmark::State& state)
{
    ScopedPhysicsWorld physics;
    RayTestGround::Install(*physics.Get(), 0.0f);
    ConeCandidates candidates;
    // The candidates are a local object, so the entry is set before the loop and cleared again
    // before the function returns.
    ServiceTable[EWorldService_ProximityList] = &candidates;
    const AutoAim aim;
    TargetRef out;
    for (auto _ : state)
    {
        KeepResult(aim.SelectInCone({0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, out));
    }
    ServiceTable[EWorldService_ProximityList] = nullptr;
    WeaponBudgetShare(state);
}
BENCHMARK(BM_SelectInConeOver32Candidates);

static void BM_ExplosionAmong48Characters(benchmark::State& state)
{
    WeaponScene scene;
    for (auto _ : state)
    {
        // The blast sits inside the crowd: the farthest character, at x -2.5 and z 4.0, is about
        // 4.7 away, well under the 8.5 passed here.
        scene.m_fire.Explode({0.0f, 0.5f, 8.0f, 1.0f}, 2.0f, 8.5f, 0, 2, nullptr);
        KeepResult(scene.m_manager->GetList(5).m_characters[0]->GetHealth());
    }
    WeaponBudgetShare(state);
}
BENCHMARK(BM_ExplosionAmong48Characters);

namespace
{
/// Ends the benchmark program with the reason when its scene cannot be built.
[[noreturn]] void SceneFault(const char* what)
{
    // Written to stderr because abort does not flush buffered streams. As the function never
    // returns, code after a failed check can rely on the checked condition.
    std::fprintf(stderr, "weapon fire scene: %s\n", what);
    std::abort();
}

constexpr uint32_t kPropTable = 1;
// The collision region, the instance block and the tree are all sent under this one id; they must
// agree on it to make up a single set.
constexpr uint32_t kPropSet = 0x00020003;
constexpr uint32_t kPropInstances = 200;
// Twenty nodes below the root times ten gives the 200 of kPropInstances; change these numbers and
// the tree together, or some instances are left out of the tree.
constexpr uint32_t kPerNode = 10;
constexpr int32_t kBlastCars = 8;

/// 200 hittable prop instances that never break, in a loaded set on a spiral within 8 m of the
/// origin, in a tree of a root, four children and sixteen grandchildren holding ten each.
class BlastProps
{
public:
    // Registers both services and gives them the world and the model table first, then sends the
    // region, the instance block and the tree in that order. The world is kept by address, so it
    // must outlive this object.
    explicit BlastProps(PhysicsWorld& world)
    {
        PropTableWriter writer(kPropTable);
        PropTableModel model;
        model.m_modelId = kPropTable << 16;
        model.m_physicsFlags = 0x01 | 0x04;
        writer.AddModel(model);
        m_table = writer.Write();
        ServiceTable[EWorldService_PortalVisibility] = &m_portals;
        ServiceTable[EWorldService_WorldProps] = &m_props;
        m_portals.SetPhysicsWorld(&world);
        m_props.SetPhysicsWorld(&world);
        m_props.AddModelTable(DataBounds(m_table.data(), m_table.size()));

        const std::vector<uint8_t> region = StaticRegionWriter::Normal(16.0f, 2, 0.0f, 0.0f).Write();
        if (region.empty() || !m_sender.Send(LevelChunkKinds::kJnr, 6, JnrChunk::Build(region, kPropSet), m_portals))
            SceneFault("the collision region was refused");
        std::vector<PackedPlacement> placements;
        for (uint32_t i = 0; i < kPropInstances; ++i)
        {
            // The radius grows evenly from 0.5 to about 7.96 (instance 100 is at 4.25), while each
            // step turns 2.4 radians, close to the golden angle, so neighbours in index are spread
            // around the centre.
            const float r = 0.5f + 7.5f * float(i) / float(kPropInstances);
            PlacementFields fields;
            fields.m_x = r * std::sin(2.4f * float(i));
            fields.m_z = r * std::cos(2.4f * float(i));
            fields.m_modelTable = kPropTable;
            // Each placement's chain field holds its own index, so none leads to another
            // placement.
            fields.m_chainNext = i;
            placements.push_back(PackedPlacement::Encode(fields));
        }
        // The count is narrowed to 16 bits; more than 65535 instances would wrap.
        const uint16_t n = uint16_t(kPropInstances);
        if (!m_sender.Send(LevelChunkKinds::kGebi, 10, StaticSetBytes::Block(kPropSet, placements, {0, 0, n, n, n}),
                           m_portals))
            SceneFault("the instance block was refused");
        // Node 0 is the root, 1 to 4 its children and 5 to 20 the grandchildren. The vector has
        // its full size from the start, so the references taken below stay valid.
        std::vector<StaticSetBytes::TreeNode> nodes(21);
        uint32_t next = 0;
        for (uint16_t child = 0; child < 4; ++child)
        {
            nodes[0].m_children[child] = uint16_t(1 + child);
            StaticSetBytes::TreeNode& middle = nodes[1 + child];
            middle.m_level = 1;
            middle.m_cellX = child & 1;
            middle.m_cellZ = child >> 1;
            for (uint16_t grand = 0; grand < 4; ++grand)
            {
                // Child 2 with grand 3 gives index 5 + 8 + 3 = 16. Bit 0 of each number picks the
                // x half and bit 1 the z half, so child 2 is cell (0, 1) and this leaf is cell (1,
                // 3).
                const uint16_t index = uint16_t(5 + child * 4 + grand);
                middle.m_children[grand] = index;
                StaticSetBytes::TreeNode& leaf = nodes[index];
                leaf.m_level = 2;
                leaf.m_cellX = uint16_t(middle.m_cellX * 2 + (grand & 1));
                leaf.m_cellZ = uint16_t(middle.m_cellZ * 2 + (grand >> 1));
            }
        }
        // Placements are handed out by index, without regard to position: node 1 takes 0 to 9 and
        // node 20 takes 190 to 199. The root gets none.
        for (size_t node = 1; node < nodes.size(); ++node)
            for (uint32_t k = 0; k < kPerNode && next < kPropInstances; ++k)
                nodes[node].m_placements.push_back(next++);
        if (!m_sender.Send(LevelChunkKinds::kScnd, 3, StaticSetBytes::Tree(kPropSet, 16.0f, -8.0f, -8.0f, nodes),
                           m_portals) ||
            m_portals.GetSetCount() != 1)
            SceneFault("the prop set was not loaded");
    }
    ~BlastProps()
    {
        ServiceTable[EWorldService_WorldProps] = nullptr;
        ServiceTable[EWorldService_PortalVisibility] = nullptr;
    }
    // The service table holds the addresses of this object's members, and the destructor clears
    // those entries, so a copy would upset the original's registration.
    BlastProps(const BlastProps&) = delete;
    BlastProps& operator=(const BlastProps&) = delete;

    // The model table is passed on as a pointer into these bytes; declared ahead of m_props, they
    // outlive it.
    std::vector<uint8_t> m_table;
    StaticSetSender m_sender;
    PortalVisibility m_portals;
    WorldProps m_props;
};

/// The vehicle system with eight cars in a ring of 5 m, each given a dynamic box body.
class BlastCars
{
public:
    // Spawns the cars and prepares their shape only; the bodies wait for AddBodies because the
    // physics world belongs to a scene that is built later.
    BlastCars()
    {
        for (int32_t i = 0; i < kBlastCars; ++i)
        {
            // 0.785398 is a quarter of pi, so eight cars close the ring: car 2 stands at x 5, z 0.
            const float angle = float(i) * 0.785398f;
            const Vector4 at{5.0f * std::sin(angle), 0.0f, 5.0f * std::cos(angle), 1.0f};
            uint32_t model = BenchVehicleSystem::kModel;
            // The cast is unchecked and relies on the bench system making cars of this type. A
            // null result stays null through it, so the check below still holds.
            auto* const car =
                static_cast<SystemTestBody*>(m_base.m_system->SpawnVehicle(model, at, 0.0f, false, false, false));
            if (car == nullptr)
                SceneFault("a car was not spawned");
            m_cars.push_back(car);
        }
        m_box.m_kind = ECollisionShapeKind_Box;
        m_box.m_dimensions = {1.0f, 0.8f, 2.0f, 0.0f};
        m_box.m_localMatrix = Matrix44::Identity();
        if (!m_shapes.Initialise(1, &m_box, 2.4f, 0))
            SceneFault("the car shape was refused");
    }
    /// Bodies for the cars in the world.
    void AddBodies(PhysicsWorld& world)
    {
        for (SystemTestBody* const car : m_cars)
        {
            Vector4 at;
            car->GetPosition(at);
            // The lift of 0.8 equals the box's y dimension set in the constructor; keep the two in
            // step.
            car->m_activeBody = AddRayTestBody(world, m_shapes, at.Add3(Vector4{0.0f, 0.8f, 0.0f, 0.0f}));
        }
    }

    SystemTestTypes m_types;
    BenchVehicleSystem m_base;
    CollisionShape m_box{};
    ShapeSet m_shapes;
    // Plain pointers to cars spawned by m_base's system; this list does not delete them.
    std::vector<SystemTestBody*> m_cars;
};
/// Counts the instances a sphere reaches.
class InstanceCount final : public StaticInstanceVisitor
{
public:
    bool Visit(const VisibilitySet&, uint32_t, float, float) override
    {
        // Every call counts, so an instance visited twice would be counted twice.
        ++m_count;
        return true;
    }
    int32_t m_count = 0;
};
} // namespace

static void BM_ExplosionAmong200Props8CarsAnd48Characters(benchmark::State& state)
{
    // Declared before the scene so that it is destroyed after it: the shape then outlives the
    // physics world whose bodies were made from it. The props come last and go first, while that
    // world still exists.
    BlastCars cars;
    WeaponScene scene;
    cars.AddBodies(*scene.m_physics.Get());
    BlastProps props(*scene.m_physics.Get());
    // The middle of both the spiral and the ring: each car's position is about 5.02 away, inside
    // 8.5. By foot position the first three rows of characters are inside too, while the fourth,
    // at z 8.5, is just beyond because the centre is 0.5 up.
    const Vector4 centre{0.0f, 0.5f, 0.0f, 1.0f};
    for (auto _ : state)
    {
        scene.m_fire.Explode(centre, 2.0f, 8.5f, 0, 2, nullptr);
        KeepResult(scene.m_manager->GetList(5).m_characters[0]->GetHealth());
    }
    WeaponBudgetShare(state);
    // Counted once after the loop, so the lookups are not timed; the counters show how much of the
    // scene the blast's spheres take in, and a zero would reveal a scene that was never hit.
    InstanceCount reached;
    props.m_portals.VisitInstancesInSphere(centre, 8.5f, reached);
    VehicleBody* near[WeaponFireService::kMaxBlastVehicles] = {};
    state.counters["instances_reached"] = reached.m_count;
    // Uses the fire service's own limit and search radius; the same limit sizes the array above.
    state.counters["cars_reached"] = cars.m_base.m_system->FindVehiclesNear(
        centre, near, WeaponFireService::kMaxBlastVehicles, WeaponFireService::kVehicleSearchRadius);
}
BENCHMARK(BM_ExplosionAmong200Props8CarsAnd48Characters);
