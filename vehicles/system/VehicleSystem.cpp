/*
 * Keeps the list of live vehicles and the resources they share. A vehicle is made from a snapshot
 * or at a spot: a body and dynamics come from the pools, both are initialised, and then a record
 * is appended. It leaves through Release, which tells listeners, closes the gap in the list and
 * gives the parts back. Step works off the retirement queue before it updates the vehicles, and
 * Draw sorts most of them by distance. The lending methods hand out pooled parts, marks and
 * articulations, and when a supply runs dry most of them make another vehicle give something up.
 */
#include "vehicles/system/VehicleSystem.h"

#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "physics/dynamics/ArticulationApi.h"
#include "physics/queries/RayQuery.h"
#include "physics/world/PhysicsWorld.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleDefinitionCache.h"
#include "vehicles/VehicleObjectTypes.h"
#include "vehicles/VehiclePoolSet.h"
#include "vehicles/bodies/DoorSwingList.h"
#include "vehicles/bodies/NodePoseTable.h"
#include "vehicles/bodies/ShapeSetCopy.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehiclePartRecord.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "vehicles/system/InGameVehicleNeighbours.h"
#include "vehicles/system/VehicleGroundHold.h"
#include "vehicles/system/VehicleSnapshotSections.h"
#include "vehicles/system/VehicleSpawnPlacement.h"
#include "vehicles/system/VehicleSystemNeighbours.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/Spooling/SpoolTypes.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"
#include "world/static/GroundBsp.h"
#include "world/static/WorldInstanceLists.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
// Stands in while no other neighbours are set, so s_neighbours is never null and calls through it
// need no check.
VehicleSystemNeighbours s_quietNeighbours;
VehicleSystemNeighbours* s_neighbours = &s_quietNeighbours;

/// Element sizes of the lending pools: a part record set, a node pose table, a shape-set copy, a
/// door swing list and a dynamics extension block.
constexpr size_t kLendingElementBytes[VehicleSystem::ELendingPool_Count] = {
    sizeof(VehiclePartSet), sizeof(NodePoseTable), sizeof(ShapeSetCopy), sizeof(DoorSwingList),
    sizeof(WheelPairBlock)};
// Added to a vehicle's distance when TakeParts looks for a giver: one outside the view cone at 30
// scores 530 and is chosen before one in view at 400.
constexpr float kOutsideConePenalty = 500.0f;
// The cosine of 60 degrees, so the cone reaches 60 degrees to each side of the view direction.
constexpr float kConeCosine = 0.5f;
constexpr float kNearCamera = 10.0f;
constexpr int32_t kCastGroundSteps = 6;
constexpr int32_t kCastGroundRefinements = 4;

Vector4 PositionOf(const VehicleBody& body)
{
    return body.GetPositionValue();
}

// Height is left out, so a vehicle on a bridge counts as near a point beneath it. The result stays
// squared and must be compared with a squared radius.
float GroundDistanceSquared(const Vector4& a, const Vector4& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

TrafficPopulationService* Traffic()
{
    return GetService<TrafficPopulationService>(EWorldService_TrafficPopulation);
}

SpoolableResourceManager* Spooler()
{
    return GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
}

VehicleDefinitionCache* Definitions()
{
    return GetService<VehicleDefinitionCache>(EVehicleService_DefinitionCache);
}
} // namespace

// Sets only the element counts of the lending pools; the element sizes follow in
// InitialiseLendingPools, which Reset calls. The query host being replaced is remembered so that
// the destructor can put it back.
VehicleSystem::VehicleSystem()
{
    for (int32_t pool = 0; pool < ELendingPool_Count; ++pool)
        m_lending[pool].SetCount(kLendingCounts[pool]);
    m_streaming.Reset();
    m_previousQueryHost = SetVehicleQueryHost(this);
    SetVehicleResourceLender(this);
}

// Vehicles go first, because they may still hold objects from the lending pools and their removal
// calls listeners and neighbours. The pools give up their stores after that, and the global host
// and lender pointers are moved off this object last.
VehicleSystem::~VehicleSystem()
{
    RemoveAllVehicles();
    // The cache listened to may have been replaced since, so its pointer is used only while it is
    // still the one in the service table.
    if (m_definitionSource != nullptr && Definitions() == m_definitionSource)
        m_definitionSource->RemoveDetachListener(this);
    m_definitionSource = nullptr;
    m_streaming.Reset();
    for (VehiclePool& pool : m_lending)
        pool.Release();
    SetVehicleQueryHost(m_previousQueryHost);
    // Another lender may have taken over in the meantime; its registration is left standing.
    if (GetVehicleResourceLender() == this)
        SetVehicleResourceLender(nullptr);
}

// The service is registered as a VehicleSystemService, so it is fetched as that type and then cast
// down, which lets the compiler adjust the pointer if the base needs it.
VehicleSystem* VehicleSystem::Get()
{
    return static_cast<VehicleSystem*>(GetService<VehicleSystemService>(EService_VehicleSystem));
}

// Null is returned when the quiet set was in use, so passing the returned value back later
// restores what was there before. The pointer is kept as it is, so the neighbours must outlive
// their use here.
VehicleSystemNeighbours* VehicleSystem::SetNeighbours(VehicleSystemNeighbours* neighbours)
{
    VehicleSystemNeighbours* const previous = s_neighbours == &s_quietNeighbours ? nullptr : s_neighbours;
    s_neighbours = neighbours != nullptr ? neighbours : &s_quietNeighbours;
    return previous;
}

// Switches only between the quiet set and the in-play one. Any other set installed through
// SetNeighbours stays in place, whichever way this is called.
void VehicleSystem::UsePlayNeighbours(bool on)
{
    VehicleSystemNeighbours* const inPlay = &InGameVehicleNeighbours::Get();
    if (on && s_neighbours == &s_quietNeighbours)
        s_neighbours = inPlay;
    else if (!on && s_neighbours == inPlay)
        s_neighbours = &s_quietNeighbours;
}

// ---- State ----

void VehicleSystem::Reset()
{
    // The vehicle records, listeners and retirement queue are not touched by a reset; emptying the
    // list is the work of RemoveAllVehicles.
    s_neighbours->ResetMoodVehicleSwitches();
    m_streaming.Reset();
    m_articulations = 0;
    m_detachedBudget = kDetachedPieces;
    m_creationLocked = false;
    m_drawCount = 0;
    // A fixed seed makes the same run of NextRandom values follow each reset.
    m_random.Seed(kResetSeed);
    InitialiseLendingPools();
    InitialiseMarks();
}

void VehicleSystem::InitialiseLendingPools()
{
    // A second reset keeps the stores: objects on loan stay where their vehicles hold them.
    if (m_lendingReady)
        return;
    bool ready = true;
    // Initialise stands before the && so that each pool is tried even after one has failed. One
    // failure leaves m_lendingReady false, and the next reset goes through the pools again.
    for (int32_t pool = 0; pool < ELendingPool_Count; ++pool)
        ready = m_lending[pool].Initialise(kLendingElementBytes[pool]) && ready;
    m_lendingReady = ready;
}

bool VehicleSystem::IsModelReserved(uint32_t modelId) const
{
    return m_streaming.IsModelReserved(modelId);
}

float VehicleSystem::NextRandom()
{
    return m_random.NextUnitFloat();
}

// ---- Steps and drawing ----

float VehicleSystem::Step()
{
    s_neighbours->UpdateGarageVehicleRecord();
    // Takes at most kRetiredPerStep vehicles from the end of the queue, so a long queue is spread
    // over several steps. The vehicle is emptied of its player and its traffic agent here, but is
    // not itself released by this loop.
    for (int32_t retired = 0; retired < kRetiredPerStep && m_retiredCount > 0; ++retired)
    {
        VehicleBody* const body = m_retired[m_retiredCount - 1];
        s_neighbours->PutPlayerOutOfVehicle(*body);
        if (TrafficPopulationService* traffic = Traffic())
            traffic->RemoveAgentOfVehicle(body);
        // If a call above released the vehicle, Release has already removed its entry. The pointer
        // is then only compared, not followed, and nothing is found.
        RemoveFromRetirement(body);
    }
    for (int32_t i = 0; i < m_recordCount; ++i)
    {
        VehicleRecord& record = m_records[i];
        // The step count and the record's index together decide whether a vehicle's ground is
        // probed in this step; its update runs in either case.
        if (VehicleGroundHold::IsDue(m_stepCount, i))
            VehicleGroundHold::Probe(*record.m_body, record.m_groundHeld);
        record.m_body->Update(0);
    }
    m_streaming.Step();
    // The result comes from the count before this step: a count of 240 returns 2.0 and leaves 241
    // behind.
    const uint32_t before = m_stepCount++;
    return float(before) / 120.0f;
}

void VehicleSystem::RefreshAll()
{
    for (int32_t i = 0; i < m_recordCount; ++i)
        m_records[i].m_body->RefreshAfterPhysics();
}

Vector4 VehicleSystem::CameraPosition(Vector4* viewDirection) const
{
    // Row 3 of the camera's matrix is its position and the negated row 2 its view direction.
    // Without a camera the identity matrix puts the eye at the origin looking along negative z, so
    // callers still get usable values.
    const Camera* const camera = GetCurrentCamera();
    const Matrix44 matrix = camera != nullptr ? camera->GetMatrix() : Matrix44::Identity();
    if (viewDirection != nullptr)
        *viewDirection = matrix.m_rows[2].Negate3();
    return Vector4{matrix.m_rows[3].x, matrix.m_rows[3].y, matrix.m_rows[3].z, 1.0f};
}

void VehicleSystem::Draw(RenderView& view)
{
    // The count behind TakeDrawSlot starts again here, before any vehicle is drawn.
    m_drawCount = 0;
    // Vehicles in draw state 1 or 2 are drawn first, in record order and without a distance or
    // view test. The second pass leaves them out, so none is drawn twice.
    for (int32_t i = 0; i < m_recordCount; ++i)
    {
        if (m_records[i].m_hidden)
            continue;
        const int32_t state = m_records[i].m_body->GetDrawState();
        if (state == 1 || state == 2)
            m_records[i].m_body->Draw(view);
    }

    Vector4 viewDirection;
    const Vector4 eye = CameraPosition(&viewDirection);
    const bool beams = s_neighbours->DrawsHeadlightBeams();
    // Room for the whole list is enough, since both creating methods refuse to go past
    // kMaxVehicles.
    VehicleBody* visible[kMaxVehicles];
    float distances[kMaxVehicles];
    int32_t count = 0;
    for (int32_t i = 0; i < m_recordCount; ++i)
    {
        VehicleBody* const body = m_records[i].m_body;
        const int32_t state = body->GetDrawState();
        if (state == 1 || state == 2 || m_records[i].m_hidden)
            continue;
        Vector4 centre = PositionOf(*body);
        float radius = body->GetAuxValue();
        if (beams)
        {
            // The sphere moves forward and grows by the same amount, so it still covers the
            // vehicle while reaching ahead over the beams. For a radius of 4, f = (2 + 20) / 2 =
            // 11: the centre moves 11 forward and the radius becomes 15, which covers from 4
            // behind the body to 26 ahead.
            const float f = (radius / 2.0f + 20.0f) / 2.0f;
            centre = centre.Add3(body->GetForward().Scale3(f));
            centre.w = 1.0f;
            radius += f;
        }
        const Vector4 toCentre = centre.Subtract(eye);
        const float distance = toCentre.Dot3(toCentre);
        // A vehicle is skipped when its centre is not in front of the eye and the eye is outside
        // its sphere. The sides of the view are not tested, so a vehicle far to the left still
        // gets through.
        if (toCentre.Dot3(viewDirection) <= 0.0f && distance >= radius * radius)
            continue;
        // In front of the first that is not nearer: of equals, the later record goes first.
        int32_t at = 0;
        while (at < count && distances[at] < distance)
            ++at;
        // Both arrays shift alike to keep each distance beside its vehicle. Copying from the back
        // is needed because source and target overlap.
        std::copy_backward(visible + at, visible + count, visible + count + 1);
        std::copy_backward(distances + at, distances + count, distances + count + 1);
        visible[at] = body;
        distances[at] = distance;
        ++count;
    }
    for (int32_t i = 0; i < count; ++i)
        visible[i]->Draw(view);
}

bool VehicleSystem::SetHidden(const VehicleBody* vehicle, bool hidden)
{
    // Hiding touches drawing alone: a hidden vehicle is still stepped and still found by the
    // queries. False means the vehicle has no record.
    for (int32_t i = 0; i < m_recordCount; ++i)
    {
        if (m_records[i].m_body == vehicle)
        {
            m_records[i].m_hidden = hidden;
            return true;
        }
    }
    return false;
}

bool VehicleSystem::IsHidden(const VehicleBody* vehicle) const
{
    // A vehicle without a record gives the same answer as one that is shown.
    for (int32_t i = 0; i < m_recordCount; ++i)
    {
        if (m_records[i].m_body == vehicle)
            return m_records[i].m_hidden;
    }
    return false;
}

bool VehicleSystem::TakeDrawSlot()
{
    // Refused requests are counted too, so once the slots are used up each further call gets false
    // until Draw or Reset sets the count back to zero.
    ++m_drawCount;
    return m_drawCount <= kDrawSlots;
}

bool VehicleSystem::GetVehicleLighting(const Matrix44& world, int32_t& count, Vector4& ambient, Vector4& lightA,
                                       Vector4& lightB) const
{
    // When this returns false, the output arguments have not been written.
    if (!s_neighbours->IsVehicleLitInstance())
        return false;
    Vector4 lights[3];
    s_neighbours->GatherLighting(world.m_rows[3], ambient, lights);
    count = 1;
    // Of the three gathered lights the last goes to lightA and the second to lightB; the first is
    // not handed on.
    lightA = lights[2];
    lightB = lights[1];
    return true;
}

// ---- Making vehicles ----

void* VehicleSystem::CreateObjectOfType(int32_t type)
{
    return VehiclePoolSet::CreateObjectOfType(type);
}

// Takes a body and dynamics from the pools without initialising them. The model id is overwritten
// with that of the definition found, so a caller may get back another id than it asked for. One of
// the two objects may be missing while the other was made, so a caller that gives up must pass
// both to DestroyParts.
VehicleSystem::VehicleParts VehicleSystem::FetchParts(uint32_t& modelId) const
{
    const VehicleDefinitionCache* const cache = Definitions();
    VehicleDefinition* const definition = cache != nullptr ? cache->GetDefinition(modelId) : nullptr;
    if (definition == nullptr)
        return {};
    modelId = definition->GetModelId();
    // A reserved model gets no new vehicles while a swap is requested; in the other choice states
    // the reservation does not matter here.
    if (m_streaming.GetChoiceState() == VehicleModelStreaming::EChoiceState_SwapRequested && IsModelReserved(modelId))
        return {};
    const PhysicsWorld* const physics = PhysicsWorld::GetCurrent();
    // Only the answer 2 lets creation go on. Asking before the pools are touched means a refusal
    // leaves nothing to give back.
    if (physics == nullptr || physics->HasFreeBody() != 2)
        return {};
    VehicleParts parts;
    parts.m_definition = definition;
    parts.m_body = static_cast<VehicleBody*>(CreateObjectOfType(definition->GetBodyType()));
    parts.m_dynamics = static_cast<VehicleDynamics*>(CreateObjectOfType(definition->GetDynamicsType()));
    return parts;
}

void VehicleSystem::DestroyParts(VehicleBody* body, VehicleDynamics* dynamics)
{
    // The garage's record may hold the body past a level's end: it lets go of it first.
    if (GarageVehicleRecord* const record = GarageVehicleRecord::Get(); record != nullptr && body != nullptr)
        record->ForgetVehicle(*body);
    // The body was initialised with the dynamics, so it goes first. Either pointer may be null
    // after a fetch that only half succeeded.
    VehiclePoolSet::DeleteObject(body);
    VehiclePoolSet::DeleteObject(dynamics);
}

// There is no bounds check here: both creating methods have compared the count with kMaxVehicles
// before they call this.
void VehicleSystem::AppendRecord(VehicleBody* body, VehicleDynamics* dynamics)
{
    m_records[m_recordCount++] = VehicleRecord{body, dynamics, false};
    ListenToDefinitions();
}

void VehicleSystem::ListenToDefinitions()
{
    // Listed once in the cache in the table now (a new cache may stand where an old one was).
    VehicleDefinitionCache* const cache = Definitions();
    if (cache == nullptr)
        return;
    // Removing before adding keeps a single entry however many vehicles are appended. If the cache
    // refuses the listener, the source becomes null and the destructor skips the removal.
    cache->RemoveDetachListener(this);
    m_definitionSource = cache->AddDetachListener(this) ? cache : nullptr;
}

void VehicleSystem::OnModelResourceDetached(uint32_t key)
{
    // A vehicle never outlives its definition: its body and dynamics read it to the end, and the
    // state record it may write as it goes is made from it. The last made goes first.
    for (;;)
    {
        // The search starts afresh after each release, because Release shifts the records and an
        // index found earlier would no longer fit.
        int32_t found = -1;
        for (int32_t i = m_recordCount - 1; i >= 0 && found < 0; --i)
        {
            const VehicleDefinition* const definition = m_records[i].m_body->GetDefinition();
            if (definition != nullptr && VehicleDefinitionCache::ResourceKeyOf(definition->GetModelId()) == key)
                found = i;
        }
        if (found < 0)
            return;
        // Release sets the pointer it is given to null after closing the gap in the list. Handing
        // it the record's own field would wipe the body of the vehicle that had just moved into
        // that slot, so a local copy is used.
        VehicleBody* body = m_records[found].m_body;
        Release(body);
    }
}

// Restores a vehicle from its snapshot, or returns null. The sections are read before anything is
// fetched, so a bad snapshot takes no pool objects.
VehicleBody* VehicleSystem::CreateVehicle(std::span<const uint8_t> snapshot, uint32_t& modelId)
{
    VehicleSnapshotSections sections;
    if (!sections.Read(snapshot))
        return nullptr;
    const VehicleParts parts = FetchParts(modelId);
    // The order of the tests matters: the dynamics are initialised only once the parts and a free
    // record are certain, and the body only after its dynamics have accepted their record.
    if (parts.m_body == nullptr || parts.m_dynamics == nullptr || parts.m_definition == nullptr ||
        m_recordCount >= kMaxVehicles || !parts.m_dynamics->Initialise(sections.m_dynamics, parts.m_definition) ||
        !parts.m_body->Initialise(sections.m_body, parts.m_dynamics, parts.m_definition))
    {
        // A body that refuses its record is no vehicle: nothing of it stays in the pools.
        DestroyParts(parts.m_body, parts.m_dynamics);
        return nullptr;
    }
    AppendRecord(parts.m_body, parts.m_dynamics);
    // The dynamics get their link to the body only now, when both have succeeded and the record
    // exists. DestroyVehicle undoes it with DetachBody.
    parts.m_dynamics->AttachBody(parts.m_body);
    return parts.m_body;
}

// Asks the ground tree first and casts a ray only if that did not place the vehicle. If neither
// does, the vehicle is put at the requested position, turned by the heading alone. Null means
// missing parts, a full list or a refused initialisation.
VehicleBody* VehicleSystem::SpawnVehicle(uint32_t& modelId, const Vector4& position, float heading,
                                         bool snapToGround, bool castForGround, bool visit)
{
    VehicleSpawnPlacement placement(position, heading);
    const VehicleParts parts = FetchParts(modelId);
    if (parts.m_body == nullptr || parts.m_dynamics == nullptr || parts.m_definition == nullptr ||
        m_recordCount >= kMaxVehicles)
    {
        DestroyParts(parts.m_body, parts.m_dynamics);
        return nullptr;
    }
    const float restHeight = parts.m_definition->GetRestHeight(true);
    if (snapToGround)
    {
        GroundBsp* const ground = GetService<GroundBsp>(EWorldService_GroundBsp);
        if (ground != nullptr)
        {
            const GroundQueryResult& result = ground->QueryGround(position);
            placement.SnapToGround(result.m_groundHeight, result.m_normal, restHeight);
        }
    }
    if (castForGround && !placement.IsPlaced())
    {
        if (PhysicsWorld* const physics = PhysicsWorld::GetCurrent())
        {
            // The ray starts above the request, so ground lying somewhat higher than the requested
            // point can still be hit.
            const RayDescriptor ray{nullptr, Vector4{position.x, position.y + kCastLift, position.z, 0.0f},
                                    Vector4{0.0f, -1.0f, 0.0f, 0.0f}, kCastLength, kCastFilter};
            RayCastResult result{};
            physics->RayCast(ray, result, kCastGroundSteps, 0.0f, nullptr, nullptr, kCastGroundRefinements);
            // The hit's height is the start height less the distance travelled: starting at 12, a
            // hit after 5 lies at 7. A distance of kCastLength or more counts as no hit.
            if (result.m_distance < kCastLength)
                placement.PlaceOnHit(position.y + kCastLift - result.m_distance, result.m_normal, restHeight);
        }
    }
    // The dynamics take the placement as it stands here, so the search for the ground has to be
    // finished by now.
    if (!parts.m_dynamics->InitialiseAt(placement.GetPosition(), placement.GetOrientation(), parts.m_definition) ||
        !parts.m_body->InitialiseBare(parts.m_dynamics, parts.m_definition))
    {
        DestroyParts(parts.m_body, parts.m_dynamics);
        return nullptr;
    }
    AppendRecord(parts.m_body, parts.m_dynamics);
    parts.m_dynamics->AttachBody(parts.m_body);
    parts.m_body->SetUserData(nullptr);
    if (visit)
        VisitVehicles();
    return parts.m_body;
}

void VehicleSystem::VisitVehicles()
{
    // The per-vehicle visit hook has nothing to do.
}

// ---- Removal and listeners ----

int32_t VehicleSystem::FindRecord(const VehicleBody* body) const
{
    // An index is good only until the next Release, which moves the later records down by one.
    for (int32_t i = 0; i < m_recordCount; ++i)
    {
        if (m_records[i].m_body == body)
            return i;
    }
    return -1;
}

void VehicleSystem::RemoveFromRetirement(const VehicleBody* body)
{
    // Going backwards, the last entry moved into the hole has already been checked, so none is
    // missed. The order of the queue is not kept.
    for (int32_t i = m_retiredCount - 1; i >= 0; --i)
    {
        if (m_retired[i] == body)
        {
            m_retired[i] = m_retired[m_retiredCount - 1];
            --m_retiredCount;
        }
    }
}

// Queues a vehicle for the coming steps and leaves its record alone. False means that the queue is
// full or that the vehicle is already in it.
bool VehicleSystem::Retire(VehicleBody* body)
{
    if (m_retiredCount >= kMaxRetired || std::find(m_retired, m_retired + m_retiredCount, body) != m_retired + m_retiredCount)
        return false;
    m_retired[m_retiredCount++] = body;
    return true;
}

void VehicleSystem::TellListeners(int32_t record)
{
    // The flag spares a walk through the table for vehicles nobody has registered for. Withdrawing
    // a listener does not clear it, in which case the loop simply finds nothing.
    if (!m_records[record].m_hasListeners)
        return;
    const VehicleBody* const body = m_records[record].m_body;
    for (int32_t i = m_listenerCount - 1; i >= 0; --i)
    {
        if (m_listeners[i].m_vehicle != body || m_listeners[i].m_listener == nullptr)
            continue;
        // The vehicle's record is still in the list while its listeners are told; Release takes it
        // out afterwards.
        m_listeners[i].m_listener->OnVehicleRemoved(m_listeners[i].m_key);
        m_listeners[i] = m_listeners[--m_listenerCount];
    }
}

void VehicleSystem::RemoveAllVehicles()
{
    // Vehicles go in the reverse of the order they were made. The count is read again each round,
    // so the loop also ends properly if one release leads to another.
    while (m_recordCount > 0)
    {
        VehicleBody* body = m_records[m_recordCount - 1].m_body;
        Release(body);
    }
}

// Takes the vehicle off the books first and destroys it last. A vehicle without a record is
// ignored and the caller's pointer is left as it was.
void VehicleSystem::Release(VehicleBody*& vehicle)
{
    const int32_t record = FindRecord(vehicle);
    if (record < 0)
        return;
    // Both pointers are copied out now, because closing the gap overwrites this record.
    VehicleBody* const body = m_records[record].m_body;
    VehicleDynamics* const dynamics = m_records[record].m_dynamics;
    (void)body->GetUserData();
    RemoveFromRetirement(body);
    TellListeners(record);
    // Shifting rather than moving the last record into the gap keeps the records in the order they
    // were made, which the last-made-first removals depend on.
    std::copy(m_records + record + 1, m_records + m_recordCount, m_records + record);
    --m_recordCount;
    vehicle = nullptr;
    DestroyVehicle(body, dynamics);
}

// Driver, passengers and sounds are dealt with while the body still exists, then the dynamics let
// go of it, and only then do both return to their pools.
void VehicleSystem::DestroyVehicle(VehicleBody* body, VehicleDynamics* dynamics)
{
    if (CharacterInterface* driver = body->GetOccupantAtWheel())
        s_neighbours->DropOutOfVehicle(*driver);
    CharacterInterface* passengers[kMaxPassengers] = {};
    // The reported count is held within the array, so a larger or negative answer cannot lead the
    // loop outside it.
    const int32_t held = std::clamp(body->GetPassengers(passengers, kMaxPassengers), 0, kMaxPassengers);
    for (int32_t i = 0; i < held; ++i)
    {
        if (passengers[i] != nullptr)
            s_neighbours->DropOutOfVehicle(*passengers[i]);
    }
    s_neighbours->ReleaseVehicleSounds(*body);
    if (dynamics != nullptr)
        dynamics->DetachBody();
    DestroyParts(body, dynamics);
}

// False means the vehicle has no record or the table is full. The table keeps plain pointers, so a
// listener must withdraw before it is destroyed.
bool VehicleSystem::AddVehicleListener(VehicleRemovalListener* listener, VehicleBody* vehicle, uint32_t key)
{
    const int32_t record = FindRecord(vehicle);
    if (record < 0)
        return false;
    // A listener registered again under the same key keeps its one entry.
    for (int32_t i = 0; i < m_listenerCount; ++i)
    {
        const ListenerRegistration& entry = m_listeners[i];
        // The key is part of the match: one listener registered under keys 1 and 2 has two entries
        // and is told twice.
        if (entry.m_listener == listener && entry.m_vehicle == vehicle && entry.m_key == key)
            return true;
    }
    if (m_listenerCount >= kMaxListeners)
        return false;
    m_records[record].m_hasListeners = true;
    m_listeners[m_listenerCount++] = ListenerRegistration{vehicle, listener, key};
    return true;
}

bool VehicleSystem::RemoveVehicleListener(VehicleRemovalListener* listener, VehicleBody* vehicle, uint32_t key)
{
    // The result is true even when nothing matched, so it does not tell whether there was an entry
    // to remove.
    for (int32_t i = m_listenerCount - 1; i >= 0; --i)
    {
        const ListenerRegistration& entry = m_listeners[i];
        if (entry.m_listener == listener && entry.m_vehicle == vehicle && entry.m_key == key)
            m_listeners[i] = m_listeners[--m_listenerCount];
    }
    return true;
}

int32_t VehicleSystem::CountRegistrations(const VehicleRemovalListener* listener, const VehicleBody* vehicle) const
{
    // One listener may be registered for a vehicle under several keys, so the count can exceed 1.
    int32_t count = 0;
    for (int32_t i = 0; i < m_listenerCount; ++i)
        count += m_listeners[i].m_listener == listener && m_listeners[i].m_vehicle == vehicle ? 1 : 0;
    return count;
}

bool VehicleSystem::RemoveListenerEverywhere(VehicleRemovalListener* listener)
{
    // Drops the listener's entries for all vehicles and keys at once, which suits a listener about
    // to be destroyed.
    for (int32_t i = m_listenerCount - 1; i >= 0; --i)
    {
        if (m_listeners[i].m_listener == listener)
            m_listeners[i] = m_listeners[--m_listenerCount];
    }
    return true;
}

// ---- Queries ----

int32_t VehicleSystem::FindVehiclesNear(const Vector4& point, VehicleBody** out, int32_t max, float radius) const
{
    // Fills the output nearest first, measured along the ground. A radius of 0 means no limit;
    // otherwise the limit itself is excluded, so with a radius of 5 a squared distance of 25 is
    // already too far.
    max = std::clamp(max, 0, kMaxNear);
    if (out == nullptr || max == 0)
        return 0;
    float distances[kMaxNear];
    int32_t count = 0;
    const float radiusSquared = radius * radius;
    for (int32_t i = 0; i < m_recordCount; ++i)
    {
        VehicleBody* const body = m_records[i].m_body;
        const float distance = GroundDistanceSquared(PositionOf(*body), point);
        if (radius != 0.0f && distance >= radiusSquared)
            continue;
        // Behind the entries at the same distance.
        int32_t at = 0;
        while (at < count && distances[at] <= distance)
            ++at;
        if (at >= max)
            continue;
        // When the list is full its last entry falls off. With max 3 and 3 held, kept is 2 and the
        // count returns to 3; with 1 held, kept is 1 and the count becomes 2.
        const int32_t kept = std::min(count, max - 1);
        std::copy_backward(out + at, out + kept, out + kept + 1);
        std::copy_backward(distances + at, distances + kept, distances + kept + 1);
        out[at] = body;
        distances[at] = distance;
        count = kept + 1;
    }
    return count;
}

int32_t VehicleSystem::GetAllVehicles(VehicleBody** out) const
{
    // The caller's array is not checked and must have room for kMaxVehicles pointers.
    for (int32_t i = 0; i < m_recordCount; ++i)
        out[i] = m_records[i].m_body;
    return m_recordCount;
}

int32_t VehicleSystem::FreeBodySlots()
{
    VehiclePoolSet* const set = VehiclePoolSet::Get();
    return set != nullptr ? int32_t(set->GetPool(VehiclePoolSet::EPool_StandardBodies).CountFree()) : 0;
}

bool VehicleSystem::NoVehicleUsesModel(uint32_t modelId) const
{
    for (int32_t i = 0; i < m_recordCount; ++i)
    {
        const VehicleDefinition* const definition = m_records[i].m_body->GetDefinition();
        if (definition != nullptr && definition->GetModelId() == modelId)
            return false;
    }
    return true;
}

// ---- Lending ----

void* VehicleSystem::TakeFromPool(ELendingPool pool)
{
    return m_lending[pool].Allocate();
}

// Takes a free part set, or else makes the vehicle with the highest score give its set up. The
// score is the distance from the camera, raised for vehicles outside the view cone. Without a
// requester nobody is asked to give.
VehiclePartSet* VehicleSystem::TakeParts(VehicleBody* requester)
{
    if (void* const parts = TakeFromPool(ELendingPool_PartSets))
        return new (parts) VehiclePartSet();
    if (requester == nullptr)
        return nullptr;
    Vector4 viewDirection;
    const Vector4 eye = CameraPosition(&viewDirection);
    const float requesterDistance = PositionOf(*requester).Subtract(eye).Length3();
    const int32_t requesterLevel = requester->GetPhysicsLevel();
    VehicleBody* giver = nullptr;
    // A giver must score higher than the requester's plain distance. For a requester at 50, a
    // vehicle in view at 40 is passed over, while one at 20 outside the cone scores 520 and
    // qualifies.
    float bestScore = requesterDistance;
    for (int32_t i = 0; i < m_recordCount; ++i)
    {
        VehicleBody* const body = m_records[i].m_body;
        const int32_t level = body->GetPhysicsLevel();
        // The requester cannot give to itself, and a vehicle at a lower physics level than the
        // requester's keeps its parts, as do those at levels 1 and 6.
        if (body == requester || level < requesterLevel || level == 1 || level == 6 || body->GetPart(0) == nullptr)
            continue;
        const Vector4 offset = PositionOf(*body).Subtract(eye);
        const float distance = offset.Length3();
        // At distance zero there is no direction to divide by, so the vehicle is treated as
        // straight ahead.
        const float cosine = distance > 0.0f ? offset.Dot3(viewDirection) / distance : 1.0f;
        // Within kNearCamera of the eye no penalty is added, even to a vehicle behind it.
        const float score = distance + (cosine <= kConeCosine && distance > kNearCamera ? kOutsideConePenalty : 0.0f);
        if (score > bestScore)
        {
            giver = body;
            bestScore = score;
        }
    }
    if (giver == nullptr || !giver->ReleasePartSet())
        return nullptr;
    // A vehicle that has lost its parts is queued for retirement. The result is not needed: a full
    // queue does not stop the requester from getting the set.
    Retire(giver);
    void* const parts = TakeFromPool(ELendingPool_PartSets);
    return parts != nullptr ? new (parts) VehiclePartSet() : nullptr;
}

// Asks vehicles in record order rather than by distance. Only those at a strictly higher physics
// level than the requester are asked, which also rules out the requester itself. The first that
// gives something up ends the search, even if the pool then still has nothing to lend.
void* VehicleSystem::TakeBackInOrder(ELendingPool pool, VehicleBody* requester, bool (*giveUp)(VehicleBody&))
{
    if (void* const object = TakeFromPool(pool))
        return object;
    if (requester == nullptr)
        return nullptr;
    const int32_t requesterLevel = requester->GetPhysicsLevel();
    for (int32_t i = 0; i < m_recordCount; ++i)
    {
        VehicleBody& body = *m_records[i].m_body;
        if (body.GetPhysicsLevel() > requesterLevel && giveUp(body))
            return TakeFromPool(pool);
    }
    return nullptr;
}

void VehicleSystem::ReturnParts(VehiclePartSet*& parts)
{
    ReturnToPool(m_lending[ELendingPool_PartSets], parts);
}

// The callback has a vehicle give up its deformation, which is what can free a table when the pool
// is empty.
NodePoseTable* VehicleSystem::TakeNodePoses(VehicleBody* requester)
{
    return MakeInPool<NodePoseTable>(ELendingPool_NodePoses, requester,
                                     [](VehicleBody& body) { return body.ReleaseDeformation(); });
}

void VehicleSystem::ReturnNodePoses(NodePoseTable*& poses)
{
    ReturnToPool(m_lending[ELendingPool_NodePoses], poses);
}

DoorSwingList* VehicleSystem::TakeDoorSwings(VehicleBody* requester)
{
    return MakeInPool<DoorSwingList>(ELendingPool_DoorSwings, requester,
                                     [](VehicleBody& body) { return body.ReleaseDoorSwings(); });
}

void VehicleSystem::ReturnDoorSwings(DoorSwingList*& swings)
{
    ReturnToPool(m_lending[ELendingPool_DoorSwings], swings);
}

// Here the price of a freed copy is the giver's own collision shape.
ShapeSetCopy* VehicleSystem::TakeShapeSetCopy(VehicleBody* requester)
{
    return MakeInPool<ShapeSetCopy>(ELendingPool_ShapeSetCopies, requester,
                                    [](VehicleBody& body) { return body.ReleaseOwnCollisionShape(); });
}

void VehicleSystem::ReturnShapeSetCopy(ShapeSetCopy*& copy)
{
    ReturnToPool(m_lending[ELendingPool_ShapeSetCopies], copy);
}

void VehicleSystem::InitialiseMarks()
{
    // Runs its work once, from Reset or from the first request for a store or batch. Since the
    // flag is set before the work, a group that was refused is not tried again later.
    if (m_marksReady)
        return;
    m_marksReady = true;
    m_freeMarkStores = 0;
    for (MarkStore& store : m_markStores)
        m_freeMarkStoreStack[m_freeMarkStores++] = &store;
    for (int32_t group = 0; group < kMarkBatchGroups; ++group)
    {
        // Counts the batches ready to lend. It ends below kMarkBatchesPerGroup when some could not
        // be initialised.
        m_freeMarkBatches[group] = 0;
        // A group whose render resource the renderer refuses gets no batches.
        if (m_markResources.Make(group, uint32_t(kMarkBatchesPerGroup[group]), kMarkBatchQuads) ==
            MarkBatchResources::EMade_Refused)
            continue;
        for (int32_t i = 0; i < kMarkBatchesPerGroup[group]; ++i)
        {
            QuadBatch& batch = m_markBatches[group][i];
            // A batch whose vertex memory cannot be had is never lent.
            if (batch.Initialise(kMarkBatchQuads, MarkBatchResources::DrawHandle(group, uint32_t(i)),
                                 MarkBatchResources::kVertexFormats[group], m_markResources.Get(group), nullptr))
                m_freeMarkBatchStack[group][m_freeMarkBatches[group]++] = &batch;
        }
    }
}

// When no store is free, another vehicle has to release its effect state, and the stack is looked
// at again afterwards. Null is returned if nothing came back.
MarkStore* VehicleSystem::TakeMarkStore(VehicleBody* requester, const Vector4& point)
{
    InitialiseMarks();
    if (m_freeMarkStores == 0)
    {
        VehicleBody* fewest = nullptr;
        VehicleBody* farthest = nullptr;
        int32_t fewestMarks = 0;
        // Starting below zero lets a vehicle exactly at the point, at distance 0, be chosen too.
        float farthestDistance = -1.0f;
        for (int32_t i = 0; i < m_recordCount; ++i)
        {
            VehicleBody* const body = m_records[i].m_body;
            if (body == requester || body->HoldsMarkStore() == nullptr)
                continue;
            const int32_t marks = body->GetMarkCount();
            if (fewest == nullptr || marks < fewestMarks)
            {
                fewest = body;
                fewestMarks = marks;
            }
            const Vector4 offset = PositionOf(*body).Subtract(point);
            const float distance = offset.Dot3(offset);
            if (distance > farthestDistance)
            {
                farthest = body;
                farthestDistance = distance;
            }
        }
        // The vehicle with the fewest marks gives way if it has less than kFewMarks, as little is
        // lost; otherwise the one farthest from the point does.
        VehicleBody* const giver = fewest != nullptr && fewestMarks < kFewMarks ? fewest : farthest;
        if (giver != nullptr)
            giver->ReleaseEffectState();
    }
    return m_freeMarkStores > 0 ? m_freeMarkStoreStack[--m_freeMarkStores] : nullptr;
}

void VehicleSystem::ReturnMarkStore(MarkStore*& store)
{
    // A pointer from outside the store array is ignored and left unchanged; an accepted one is set
    // to null so that the caller cannot go on using it.
    if (store == nullptr || store < m_markStores || store >= m_markStores + kMarkStores ||
        m_freeMarkStores >= kMarkStores)
        return;
    m_freeMarkStoreStack[m_freeMarkStores++] = store;
    store = nullptr;
}

bool VehicleSystem::IsMarkBatch(const QuadBatch* batch, int32_t group) const
{
    // The group is tested first because it indexes the arrays after it. Membership is decided by
    // address alone, within the part of the row the group uses.
    return group >= 0 && group < kMarkBatchGroups && batch >= m_markBatches[group] &&
           batch < m_markBatches[group] + kMarkBatchesPerGroup[group];
}

QuadBatch* VehicleSystem::TakeMarkBatch(VehicleBody* requester, int32_t group, const Vector4& point)
{
    InitialiseMarks();
    if (group < 0 || group >= kMarkBatchGroups)
        return nullptr;
    if (m_freeMarkBatches[group] == 0)
    {
        VehicleBody* farthest = nullptr;
        float farthestDistance = -1.0f;
        // The requester is not left out here as it is in TakeMarkStore, so it may turn out to be
        // the farthest and give up a batch itself.
        for (int32_t i = 0; i < m_recordCount; ++i)
        {
            VehicleBody* const body = m_records[i].m_body;
            if (body->HoldsMarkBatch() <= 0)
                continue;
            const Vector4 offset = PositionOf(*body).Subtract(point);
            const float distance = offset.Dot3(offset);
            if (distance > farthestDistance)
            {
                farthest = body;
                farthestDistance = distance;
            }
        }
        if (farthest != nullptr)
            farthest->GiveUpMarkBatch(point);
    }
    static_cast<void>(requester);
    // The giver is not told which group is short, so this group's stack may still be empty.
    if (m_freeMarkBatches[group] == 0)
        return nullptr;
    QuadBatch* const batch = m_freeMarkBatchStack[group][--m_freeMarkBatches[group]];
    // Emptied when lent rather than when returned, since a returned batch may still hold its last
    // quads.
    batch->Empty();
    return batch;
}

void VehicleSystem::ReturnMarkBatch(QuadBatch*& batch, int32_t group)
{
    // A batch goes back only to the group it belongs to. With a wrong group the stack and the
    // caller's pointer stay as they are.
    if (!IsMarkBatch(batch, group) || m_freeMarkBatches[group] >= kMarkBatchesPerGroup[group])
        return;
    m_freeMarkBatchStack[group][m_freeMarkBatches[group]++] = batch;
    batch = nullptr;
}

WheelPairBlock* VehicleSystem::TakeDynamicsBlock()
{
    // There is no taking back from other vehicles here: an empty pool means null, and the caller
    // must cope with that.
    void* const memory = TakeFromPool(ELendingPool_DynamicsBlocks);
    return memory != nullptr ? new (memory) WheelPairBlock() : nullptr;
}

void VehicleSystem::ReturnDynamicsBlock(WheelPairBlock*& block)
{
    ReturnToPool(m_lending[ELendingPool_DynamicsBlocks], block);
}

// Tries once, and if that fails, asks other vehicles at a higher physics level to release loose
// parts. The first that does so earns one more try, whose result is final.
bool VehicleSystem::CreatePartArticulation(VehicleBody* requester, PhysicsBody* body)
{
    if (m_creationLocked)
        return false;
    PhysicsWorld* const physics = PhysicsWorld::GetCurrent();
    const auto tryCreate = [&]() {
        Articulation* articulation = nullptr;
        // The limit is tested before the call, so no articulation is made beyond it. Only a result
        // of 2 is counted, and each counted one needs a matching ReleasePartArticulation.
        if (physics == nullptr || m_articulations >= kMaxArticulations ||
            CreateArticulation(*physics, body, articulation) != 2)
            return false;
        ++m_articulations;
        return true;
    };
    if (tryCreate())
        return true;
    // Without a requester the level is taken as 0, so vehicles at any level above 0 may be asked.
    const int32_t requesterLevel = requester != nullptr ? requester->GetPhysicsLevel() : 0;
    for (int32_t i = 0; i < m_recordCount; ++i)
    {
        VehicleBody& other = *m_records[i].m_body;
        if (&other != requester && other.GetPhysicsLevel() > requesterLevel && other.ReleaseLooseParts(0))
            return tryCreate();
    }
    return false;
}

void VehicleSystem::ReleasePartArticulation()
{
    // Stopping at zero keeps the count from going negative when a release arrives after Reset has
    // cleared it.
    if (m_articulations > 0)
        --m_articulations;
}

bool VehicleSystem::TakeDetachedPiece()
{
    // The budget counts down from kDetachedPieces, which Reset restores; each piece taken is to be
    // given back once through ReturnDetachedPiece.
    if (m_detachedBudget == 0)
        return false;
    --m_detachedBudget;
    return true;
}

void VehicleSystem::ReturnDetachedPiece()
{
    ++m_detachedBudget;
}

bool VehicleSystem::AddDetachedPiece(const DetachedPieceRecord& record)
{
    // The budget of detached pieces is not touched here; taking from it is a separate call.
    WorldInstanceLists* const lists = GetService<WorldInstanceLists>(EWorldService_WorldInstanceLists);
    if (lists == nullptr || record.m_body == nullptr)
        return false;
    PieceSpawnRecord spawn;
    // Only the address is passed on here, so the caller's record has to stay alive for the length
    // of the AddPaintedPiece call.
    spawn.m_bodyRelative = &record.m_bodyRelative;
    spawn.m_body = record.m_body;
    spawn.m_modelId = record.m_modelId;
    spawn.m_paintColour = record.m_paintColour;
    spawn.m_colourParameter = record.m_colourParameter;
    spawn.m_paintFlags = record.m_paintFlags;
    spawn.m_drawParameters[0] = record.m_drawParameters[0];
    spawn.m_drawParameters[1] = record.m_drawParameters[1];
    return lists->AddPaintedPiece(spawn);
}

// ---- The streaming's and the model queries' host ----

bool VehicleSystem::HasDefinition(uint32_t model) const
{
    // The service is looked up at each call, here and in the methods that follow, so one that is
    // replaced or missing is noticed. A missing one gives an empty answer: false, 0 or no model.
    const VehicleDefinitionCache* const cache = Definitions();
    return cache != nullptr && cache->HasDefinition(model);
}

int32_t VehicleSystem::GetHeldModels(uint32_t* out, int32_t max) const
{
    const VehicleDefinitionCache* const cache = Definitions();
    return cache != nullptr ? cache->GetHeldModels(out, max) : 0;
}

uint32_t VehicleSystem::GetRequestCount(uint32_t model) const
{
    const SpoolableResourceManager* const spooler = Spooler();
    // The id is cut to 16 bits, so 0x10005 would be looked up as 5.
    return spooler != nullptr ? spooler->GetRequestCount(EResourceKind_Vehicle, uint16_t(model)) : 0;
}

int32_t VehicleSystem::GetAmbientIds(const uint16_t*& ids, const uint8_t*& flags) const
{
    // Cleared first, so that without a spooler the caller gets null pointers along with the count
    // of 0.
    ids = nullptr;
    flags = nullptr;
    const SpoolableResourceManager* const spooler = Spooler();
    return spooler != nullptr ? spooler->GetAmbientIds(EResourceKind_Vehicle, ids, flags) : 0;
}

void VehicleSystem::RequestAmbientSwap()
{
    if (SpoolableResourceManager* const spooler = Spooler())
        spooler->RequestAmbientSwap(EResourceKind_Vehicle);
}

int32_t VehicleSystem::CountTrafficAgentsWithModel(uint32_t model) const
{
    const TrafficPopulationService* const traffic = Traffic();
    return traffic != nullptr ? traffic->CountAgentsWithModel(model) : 0;
}

uint32_t VehicleSystem::GetTrafficPreferredModel()
{
    TrafficPopulationService* const traffic = Traffic();
    return traffic != nullptr ? traffic->ChooseNextModel() : VehicleModelStreaming::kNoModel;
}

void VehicleSystem::DropTrafficAgentsOfModel(uint32_t model)
{
    TrafficPopulationService* const traffic = Traffic();
    if (traffic != nullptr && !traffic->HasNoAgentsWithModel(model))
        traffic->RemoveAgentsWithModel(model);
}

void VehicleSystem::PlayRumbleImpulse(int32_t channel, float strength)
{
    s_neighbours->PlayRumbleImpulse(channel, strength);
}

void VehicleSystem::FireShell(const Vector4& position, const Vector4& velocity)
{
    if (WeaponFire* const weapons = GetService<WeaponFire>(EWorldService_WeaponFire))
        weapons->FireShell(position, velocity);
}

void VehicleSystem::PlaySoundAt(const Vector4& position, int32_t soundId)
{
    s_neighbours->PlaySoundAt(position, soundId);
}

// Registered under the VehicleSystemService type, which is the type Get asks for; the two must
// stay the same.
static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<VehicleSystem, VehicleSystemService>, EService_VehicleSystem); }};
