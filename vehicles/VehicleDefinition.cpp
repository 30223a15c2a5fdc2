/*
 * Turns a bound vehicle model resource into the numbers the rest of the game asks for: class and
 * handling, wheels, lights, locators, exhausts, collision box and rest height. Initialise drives
 * the work in a fixed order, since later steps read what earlier ones stored: the class picks the
 * handling preset, the physics copy supplies the shapes that WalkNodes measures, and the index
 * maps of WalkNodes serve the look-ups. The look-ups and geometry getters then answer from those
 * members and from m_model, mostly with -1, null or a neutral value when something is absent. Node
 * and attach point tables and the physics data are private copies, because their contents are
 * changed here.
 */
#include "vehicles/VehicleDefinition.h"

#include "core/registry/ServiceTable.h"
#include "physics/collision/CollisionShape.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/collision/ShapeSet.h"
#include "vehicles/VehicleConfigRegistry.h"
#include "vehicles/VehicleDefaultHandling.h"
#include "vehicles/VehicleHandlingFile.h"
#include "vehicles/VehicleModelTable.h"
#include "vehicles/PackedColour.h"
#include "vehicles/VehiclePoolSet.h"
#include "vehicles/VehicleSoundParamView.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

// Read by BodyTypeOfClass alone. While it is 0, class 13 gets the standard vehicle body, yet its
// control scheme 312 and operator 318 stay as they are.
uint8_t AllowTankBody = 0;

namespace
{
// Mask with every bit set, so that the node iterator passes over no kind. FindNode and the last
// list of BuildNodeLists use it.
constexpr uint32_t kAllKinds = 0xFFFFFFFFu;
// Motorbikes take a fixed sag and rest height instead of values worked out from spring and wheels,
// and a vehicle without wheels has no contact point to measure from.
constexpr float kMotorbikeSag = 0.08f;
constexpr float kMotorbikeRestHeight = 0.58f;
constexpr float kWheellessRestHeight = 1.53f;
/// Mount points this far from the middle or more move out by the wheel's width.
constexpr float kMountMiddle = 0.2f;

/// Sound id packing: the model's index and variant and the node's sound number.
constexpr uint32_t kSoundIndexFactor = 507904;
constexpr uint32_t kSoundBase = 33558528;

/// The lights that are lit unless switched off.
bool IsLitByDefault(uint16_t id)
{
    // The ids are those of light nodes; FindLights stores the result for each light it records.
    return (id >= 9 && id <= 13) || id == 16 || (id >= 46 && id <= 51) || id == 70 || id == 71 ||
           (id >= 78 && id <= 83);
}

// Takes three of the four floats and sets w to 1, which marks a point. Offsets and directions in
// this file carry w = 0 instead.
Vector4 PointOf(const float (&position)[4])
{
    return {position[0], position[1], position[2], 1.0f};
}

} // namespace

VehicleDefinition::VehicleDefinition()
{
    // In these maps -1 means that no node claims the slot. Zero would not do, because 0 is the
    // index of the root node.
    std::fill(std::begin(m_transformNode), std::end(m_transformNode), int16_t(-1));
    std::fill(std::begin(m_partNode), std::end(m_partNode), int16_t(-1));
    std::fill(std::begin(m_attachNode), std::end(m_attachNode), int16_t(-1));
    std::fill(std::begin(m_nodeDataNode), std::end(m_nodeDataNode), int16_t(-1));
    std::fill(std::begin(m_anchors), std::end(m_anchors), Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    // Gives the getters usable values before Initialise has run; ReadHandling later replaces the
    // whole block with the preset of the class.
    m_handling = VehicleDefaultHandling();
}

VehicleDefinition::~VehicleDefinition()
{
    // The view was made by VehiclePoolSet in Initialise, so it must go back there and not through
    // delete.
    VehiclePoolSet::DeleteObject(m_soundView);
}

// Returns 0 when there is no root, which can't be told from a root whose id is 0. GetLayoutId
// returns -1 in that case.
uint32_t VehicleDefinition::GetRootNodeId() const
{
    const VehicleModelNode* const root = m_model.GetNode(0);
    return root != nullptr ? root->m_id : 0;
}

// Answers from the id Initialise copied out of the raw bytes, so it also works for a resource that
// failed to bind.
uint32_t VehicleDefinition::GetModelId() const
{
    return m_modelId;
}

// --- Class table -------------------------------------------------------------------------

void VehicleDefinition::CopyNodeTables()
{
    // Both tables are copied while m_model still points at the resource, and only then is the
    // model switched to the copies. From then on the model reads from these vectors, so resizing
    // them would leave it with stale pointers.
    const VehicleModelNode* const nodes = m_model.GetNodes();
    m_nodeTable.assign(nodes, nodes + m_model.GetNodeCount());
    const uint32_t attachCount = m_model.GetHeader()->m_attachPointCount;
    const VehicleModelAttachPoint* const attach = m_model.GetAttachPointTable();
    if (attach != nullptr)
        m_attachTable.assign(attach, attach + attachCount);
    m_model.UseOwnNodeTables(m_nodeTable.data(), m_attachTable.empty() ? nullptr : m_attachTable.data());
}

// Renames the turret and gun source nodes to the ids of the turning parts and gives their attach
// points a turning axis: +y for the turret, -x for the gun. It writes into the copies made by
// CopyNodeTables, so those must exist first; with an empty node table nothing changes. Afterwards
// a search for the source id no longer finds the renamed node.
void VehicleDefinition::MakeTurretNodes()
{
    struct Turned
    {
        uint16_t m_from;
        uint16_t m_to;
        float m_axis[4];
    };
    static constexpr Turned kTurned[] = {
        {kTurretSourceNodeId, kTurretNodeId, {0.0f, 1.0f, 0.0f, 0.0f}},
        {kGunSourceNodeId, kGunNodeId, {-1.0f, 0.0f, 0.0f, 0.0f}},
    };
    constexpr uint32_t kLowFlagBits = 0x3;
    for (const Turned& turned : kTurned)
    {
        // FindNode gives an index into the model's nodes, which is valid for m_nodeTable because
        // the model reads from that same table. A missing node skips just this entry, so a model
        // with a turret but no gun still gets its turret.
        const int32_t index = FindNode(EVehicleNodeKind_BodyPart, turned.m_from);
        if (index < 0 || size_t(index) >= m_nodeTable.size())
            continue;
        VehicleModelNode& node = m_nodeTable[size_t(index)];
        node.m_id = turned.m_to;
        // Clears the two lowest flag bits and keeps the rest, for example 0x7 becomes 0x4.
        node.m_flags &= ~kLowFlagBits;
        if (node.m_attachPoint >= 0 && size_t(node.m_attachPoint) < m_attachTable.size())
            std::copy(std::begin(turned.m_axis), std::end(turned.m_axis),
                      m_attachTable[size_t(node.m_attachPoint)].m_axis);
    }
}

// Classes not listed share the standard body. That includes class 1, which Initialise assumes for
// a model the table doesn't know.
int32_t VehicleDefinition::BodyTypeOfClass(VehicleClass vehicleClass)
{
    switch (vehicleClass)
    {
    case 5:
        return EVehicleObjectType_SpecialBody326;
    case 6:
        return EVehicleObjectType_SpecialBody327;
    case 7:
        return EVehicleObjectType_SpecialBody329;
    case 8:
        return EVehicleObjectType_SpecialBody330;
    case 11:
        return EVehicleObjectType_SpecialBody331;
    case 12:
        return EVehicleObjectType_SpecialBody332;
    case 13:
        return AllowTankBody != 0 ? EVehicleObjectType_TankBody : EVehicleObjectType_StandardVehicle;
    default:
        return EVehicleObjectType_StandardVehicle;
    }
}

// The result is stored in m_dynamicsType and steers much of the later work: rest offset, sag, rest
// height and several switches depend on it.
int32_t VehicleDefinition::DynamicsTypeOfClass(VehicleClass vehicleClass)
{
    if (IsMotorbikeClass(vehicleClass))
        return EVehicleObjectType_MotorbikeDynamics;
    return vehicleClass == 4 ? EVehicleObjectType_TrackedDynamics : EVehicleObjectType_CarDynamics;
}

int32_t VehicleDefinition::ControlSchemeOfClass(VehicleClass vehicleClass)
{
    if (IsMotorbikeClass(vehicleClass))
        return 310;
    return vehicleClass == 11 ? 311 : vehicleClass == 13 ? 312 : 309;
}

int32_t VehicleDefinition::OperatorTypeOfClass(VehicleClass vehicleClass)
{
    return vehicleClass == 11 ? 317 : vehicleClass == 13 ? 318 : 316;
}

// The handling a class starts from, before the vehicle's own values are read over it. The returned
// block is shared, so ReadHandling copies it before changing anything.
const HandlingBlock& VehicleDefinition::GetClassPreset(VehicleClass vehicleClass)
{
    switch (vehicleClass)
    {
    case 2:
    case 7:
        return HandlingPresetBlock(EHandlingPreset_Large);
    case 3:
    case 9:
    case 10:
        return HandlingPresetBlock(EHandlingPreset_Motorbike);
    case 4:
        return HandlingPresetBlock(EHandlingPreset_Class4);
    case 5:
    case 11:
    case 13:
        return HandlingPresetBlock(EHandlingPreset_Heavy);
    case 6:
        return HandlingPresetBlock(EHandlingPreset_Class6);
    default:
        return HandlingPresetBlock(EHandlingPreset_Default);
    }
}

int32_t VehicleDefinition::GetBodyType() const
{
    return BodyTypeOfClass(m_class);
}
int32_t VehicleDefinition::GetControlScheme() const
{
    return ControlSchemeOfClass(m_class);
}
int32_t VehicleDefinition::GetOperatorType() const
{
    return OperatorTypeOfClass(m_class);
}

// --- Switches ----------------------------------------------------------------------------

bool VehicleDefinition::GetSwitch(int32_t number) const
{
    // For most of the cases below, the class or dynamics can force a switch on, and the handling
    // value counts only if they don't. Initialise must therefore have set m_class and
    // m_dynamicsType before this is asked.
    switch (number)
    {
    case 197:
        return m_dynamicsType == EVehicleObjectType_TrackedDynamics || m_class == 11 || m_class == 13 ||
               m_handling.GetSwitch(197);
    case 199:
        return m_class == 6 || m_handling.GetSwitch(199);
    case 202:
        return m_class == 2 || m_class == 5 || m_class == 6 || m_class == 7 || m_class == 8 || m_class == 11 ||
               m_class == 13 || m_handling.GetSwitch(202);
    case 205:
        return m_dynamicsType == EVehicleObjectType_MotorbikeDynamics || m_handling.GetSwitch(205);
    case 206:
        return m_dynamicsType != EVehicleObjectType_TrackedDynamics || m_handling.GetSwitch(206);
    case 209:
        return m_class == 8 || m_handling.GetSwitch(209);
    case 211:
        return m_class == 5 || m_class == 6 || m_handling.GetSwitch(211);
    case 213:
        return m_class == 5 || m_class == 8 || m_class == 11 || m_handling.GetSwitch(213);
    // The one case joined by "and": the handling value can turn this on for class 6 only, and the
    // class alone isn't enough.
    case 220:
        return m_class == 6 && m_handling.GetSwitch(220);
    // These two numbers are read as floats, so a value such as 0.5 counts as on.
    case 208:
    case 214:
        return m_handling.GetFloat(number) != 0.0f;
    // The range check comes first, so numbers outside 195 to 220 are false without touching the
    // handling block.
    default:
        return number >= 195 && number <= 220 && m_handling.GetSwitch(number);
    }
}

// m_hasLight80To83 is set by FindLights; before that has run, only the two handling values count.
bool VehicleDefinition::GetLightsSwitch() const
{
    return m_hasLight80To83 != 0 || m_handling.GetSwitch(267) || m_handling.GetSwitch(201);
}

bool VehicleDefinition::GetSpecialModelSwitch() const
{
    // The model's sound parameters come with the vehicle sounds; until then only the values count.
    return m_handling.GetSwitch(268) || m_handling.GetSwitch(201);
}

// Packs the low 12 bits of the model id, its next 4 bits and a 10-bit sound number into one id.
// Model 1 with number 5 gives (507904 + 33558528) * 16 = 0x207D0000, and with the number
// 0x207D0005. The factor of 16 leaves the low 16 bits zero, so the number can be OR-ed in without
// disturbing the model part. Numbers of 1024 and more lose their upper bits.
uint32_t VehicleDefinition::MakeSoundId(uint32_t modelId, int32_t number)
{
    // Unsigned: the sum passes 2^31 for the higher model indices.
    const uint32_t packed = ((modelId & 0xFFFu) * kSoundIndexFactor + (modelId & 0xF000u) + kSoundBase) * 16u;
    return packed | (uint32_t(number) & 0x3FFu);
}

// --- Initialisation ----------------------------------------------------------------------

void VehicleDefinition::ReadHandling()
{
    // The preset must be in place first, because the image or file is read into this same block
    // and would otherwise be overwritten.
    m_handling = GetClassPreset(m_class);
    const uint32_t modelId = GetModelId();
    const VehicleConfigRegistry* const registry = GetService<VehicleConfigRegistry>(EVehicleService_ConfigRegistry);
    size_t imageSize = 0;
    const uint8_t* const image = registry != nullptr ? registry->FindImage(modelId, imageSize) : nullptr;
    // An image held by the registry takes precedence. The file named after the model id is used
    // when the registry is not there or has no image for this model.
    if (image != nullptr)
        VehicleHandlingFile::ReadImage(m_handling, image, imageSize);
    else
        VehicleHandlingFile::ReadFile(m_handling, VehicleHandlingFile::BuildFileName(modelId));
}

// Returns false only if the resource can't be bound. Even then the model id, class, dynamics type
// and handling are set and the wheels and anchors reset, so those getters still answer for a
// damaged resource.
bool VehicleDefinition::Initialise(const uint8_t* resource, size_t size)
{
    const bool bound = m_model.Bind(resource, size);
    // A damaged resource is still known by its data and its model id (the cache keys it so).
    m_resource = resource;
    m_modelId = kNoModel;
    // The id is read from the raw bytes only if the resource reaches to the end of that field; a
    // shorter one keeps kNoModel. Copying with memcpy puts no alignment demand on the resource.
    if (resource != nullptr && size >= offsetof(VehicleModelHeader, m_modelId) + sizeof(uint32_t))
        std::memcpy(&m_modelId, resource + offsetof(VehicleModelHeader, m_modelId), sizeof m_modelId);
    // The collision pointers are dropped together with the copy they came from, so that none of
    // them outlives the old data.
    m_blobCopy.clear();
    m_blob = nullptr;
    m_collisionShape = nullptr;
    const VehicleModelTable* const table = GetService<VehicleModelTable>(EVehicleService_ModelTable);
    const VehicleModelRecord* const record = table != nullptr ? table->FindModel(GetModelId()) : nullptr;
    // The class must be known before the next two steps, as it picks both the dynamics type and
    // the handling preset. A model missing from the table is treated as class 1.
    m_class = record != nullptr ? VehicleClass(record->m_class) : 1;
    m_dynamicsType = DynamicsTypeOfClass(m_class);
    ReadHandling();
    // Cars hang their wheels below the mount by the product of values 25 and 3: with 0.1 and 0.5
    // the offset is -0.05 in y. Other dynamics use no offset. GetWheelCentre repeats this sum for
    // a handling block passed in, so the two must stay alike.
    const float rest =
        m_dynamicsType == EVehicleObjectType_CarDynamics ? -m_handling.GetFloat(25) * m_handling.GetFloat(3) : 0.0f;
    for (Wheel& wheel : m_wheels)
    {
        wheel = Wheel();
        wheel.m_restOffset = {0.0f, rest, 0.0f, 0.0f};
    }
    std::fill(std::begin(m_anchors), std::end(m_anchors), Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    m_hingeCount = 0;
    m_nodeTable.clear();
    m_attachTable.clear();
    if (!bound)
        return false;
    if (m_model.HasNodes())
    {
        // These three steps depend on their order. The copies come first so that nodes are read
        // from the tables the model will keep, and the shapes must be resolved and turned before
        // WalkNodes takes wheel sizes from them.
        CopyNodeTables();
        CopyPhysicsBlob();
        WalkNodes();
        m_partCount = std::min<int32_t>(m_model.GetHeader()->m_partCount, kMaxParts);
        // The list starts as the identity, so position i is part i. GetSmokeOffset relies on this
        // when it uses a list position as a part index.
        for (int32_t i = 0; i < m_partCount; ++i)
            m_partList[i] = i;
        // Has to follow CopyPhysicsBlob, because it shifts shapes that are already in the game's
        // axes.
        if (GetSwitch(199))
            MovePartShapes();
        MarkGlazedParts();
    }
    m_soundView =
        static_cast<VehicleSoundParamView*>(VehiclePoolSet::CreateObjectOfType(EVehicleObjectType_SoundParamView));
    // A view that can't be bound to this model is given back at once, so afterwards m_soundView is
    // either null or bound.
    if (m_soundView != nullptr && !m_soundView->Bind(GetModelId()))
    {
        VehiclePoolSet::DeleteObject(m_soundView);
        m_soundView = nullptr;
    }
    // The sag must be stored before the rest height is computed, because GetRestHeight reads
    // m_sag. Both need the wheels that WalkNodes has filled in.
    m_sag = GetSag(true);
    m_restHeight = GetRestHeight(true);
    // A model without nodes is still a success. Everything below reads nodes, and MeasureBox uses
    // the root without checking it.
    if (!m_model.HasNodes())
        return true;
    MeasureBox();
    FindLights();
    BuildNodeLists();
    FindLongShapeEntry();
    if (m_dynamicsType == EVehicleObjectType_MotorbikeDynamics)
    {
        // Distance from the attach point of body part 59 to the mount of wheel 3, the one filled
        // from node 29. Without that attach point the stored distance is left alone.
        const int32_t attach = FindAttachPointIndex(EVehicleNodeKind_BodyPart, 59);
        const VehicleModelAttachPoint* const point = attach >= 0 ? m_model.GetAttachPoint(attach) : nullptr;
        if (point != nullptr)
            m_motorbikeWheelDistance = PointOf(point->m_position).Subtract(m_wheels[3].m_mount).Length3();
    }
    return true;
}

// Takes a private copy of the physics data, since TurnShapeSet and MovePartShapes write into the
// shapes. Must be called only for a model with nodes, as the root is used unchecked. If the data
// can't be resolved, m_blob stays null and the shape look-ups give null, so wheels and box do
// without measured sizes.
void VehicleDefinition::CopyPhysicsBlob()
{
    if (!m_model.HasPhysicsBlob())
        return;
    const size_t bytes = m_model.GetBlobByteCount();
    // Rounds up to whole 32-bit words, for example 10 bytes take 3 words. The spare bytes are
    // zero, and Resolve is still given the true byte count.
    m_blobCopy.assign((bytes + 3) / 4, 0u);
    std::memcpy(m_blobCopy.data(), m_model.GetBlobBytes(), bytes);
    PhysicsDataBlob* blob = nullptr;
    if (!PhysicsDataBlob::Resolve(m_blobCopy.data(), bytes, blob))
    {
        m_blobCopy.clear();
        return;
    }
    m_blob = blob;
    const VehicleModelNode* const root = m_model.GetNode(0);
    m_collisionShape =
        root->m_shapeSet != VehicleModelNode::kNoShapeSet ? m_blob->GetShapeSet(root->m_shapeSet) : nullptr;
    // Turn the shapes of the first node and of every part node into the game's axes, each set once
    // however many nodes name it.
    std::vector<int32_t> done;
    TurnShapeSet(root->m_shapeSet, done);
    for (uint32_t i = 0; i < m_model.GetNodeCount(); ++i)
    {
        const VehicleModelNode& node = m_model.GetNodes()[i];
        if (node.m_part >= 0)
            TurnShapeSet(node.m_shapeSet, done);
    }
    // Length of the half sizes of the root's first shape: half sizes 1, 0.5 and 2 give the square
    // root of 5.25, about 2.29.
    if (const CollisionShape* first = FirstShapeOfSet(root->m_shapeSet))
        m_boundingRadius = first->m_dimensions.Length3();
}

// Changes the matrices of one shape set in place and notes the set in done. The note is essential:
// a second pass would turn (a, c, -b, d) on into (a, -b, -c, d). A position row (1, 2, 3, 1)
// becomes (1, 3, -2, 1).
void VehicleDefinition::TurnShapeSet(int32_t set, std::vector<int32_t>& done)
{
    ShapeSet* const shapes =
        m_blob != nullptr && set != VehicleModelNode::kNoShapeSet ? m_blob->GetShapeSet(set) : nullptr;
    if (shapes == nullptr || std::find(done.begin(), done.end(), set) != done.end())
        return;
    done.push_back(set);
    for (uint32_t i = 0; i < shapes->GetCount(); ++i)
    {
        // M × R with R taking (x, y, z) to (x, z, -y): every row (a, b, c, d) becomes (a, c, -b, d).
        for (Vector4& row : shapes->GetShape(int32_t(i))->GetLocalMatrix().m_rows)
            row = {row.x, row.z, -row.y, row.w};
    }
}

// Null covers three cases: no physics data, a node without a shape set, and an empty or unknown
// set. Callers then keep the sizes they already have.
const CollisionShape* VehicleDefinition::FirstShapeOfSet(int32_t set) const
{
    if (m_blob == nullptr || set == VehicleModelNode::kNoShapeSet)
        return nullptr;
    const ShapeSet* const shapes = m_blob->GetShapeSet(set);
    return shapes != nullptr && shapes->GetCount() > 0 ? shapes->GetShape(0) : nullptr;
}

// One pass over the nodes that fills the reverse maps from table index to node and picks out
// wheels, anchors, hinges and sound numbers. When several nodes name the same table entry, the
// later one overwrites the earlier, so each map holds the last such node.
void VehicleDefinition::WalkNodes()
{
    const VehicleModelNode* const nodes = m_model.GetNodes();
    for (uint32_t n = 0; n < m_model.GetNodeCount(); ++n)
    {
        const VehicleModelNode& node = nodes[n];
        const auto index = int16_t(n);
        if (node.m_kind == EVehicleNodeKind_BodyPart && (node.GetFlagByte() & VehicleModelNode::kFlagBreakable) != 0)
            ++m_breakableCount;
        // Indices outside their tables or past the fixed maps are not recorded.
        if (m_model.GetTransform(node.m_transform) != nullptr && node.m_transform < kMaxTransforms)
            m_transformNode[node.m_transform] = index;
        if (m_model.GetAttachPoint(node.m_attachPoint) != nullptr && node.m_attachPoint < kMaxParts)
            m_attachNode[node.m_attachPoint] = index;
        if (m_model.GetPart(node.m_part) != nullptr && node.m_part < kMaxParts)
            m_partNode[node.m_part] = index;
        if (m_model.GetNodeData(node.m_nodeData) != nullptr && node.m_nodeData < kMaxParts)
            m_nodeDataNode[node.m_nodeData] = index;

        const VehicleModelTransform* const transform = m_model.GetTransform(node.m_transform);
        const VehicleModelAttachPoint* const attach = m_model.GetAttachPoint(node.m_attachPoint);
        switch (node.m_kind)
        {
        case EVehicleNodeKind_Wheel:
            if (attach != nullptr)
            {
                // Ids that WheelIndexOfNode doesn't list all land on wheel 0, so a later one of
                // them replaces an earlier one.
                Wheel& wheel = m_wheels[VehicleDefinition::WheelIndexOfNode(node.m_id)];
                wheel.m_present = 1;
                wheel.m_mount = PointOf(attach->m_position);
                // Without a shape the wheel keeps the radius and width of a freshly reset Wheel.
                if (const CollisionShape* shape = FirstShapeOfSet(node.m_shapeSet))
                {
                    wheel.m_radius = shape->m_dimensions.x;
                    wheel.m_width = shape->m_dimensions.y;
                }
                // Pushes side wheels outwards by their full width and leaves wheels near the
                // middle, such as a motorbike's, in place. With a width of 0.2, a mount at x =
                // -0.8 moves to -1.0 and one at 0.1 stays. Exactly 0.2 moves, exactly -0.2 does
                // not.
                if (wheel.m_mount.x < -kMountMiddle)
                    wheel.m_mount.x -= wheel.m_width;
                else if (wheel.m_mount.x >= kMountMiddle)
                    wheel.m_mount.x += wheel.m_width;
            }
            break;
        case EVehicleNodeKind_Light:
            if (node.m_id == 72)
            {
                if (const CollisionShape* shape = FirstShapeOfSet(node.m_shapeSet))
                    m_specialRadius = shape->m_dimensions.x;
            }
            if (node.m_id == 100 || node.m_id == 141)
                m_soundIds[1] = MakeSoundId(GetModelId(), node.m_soundNumber);
            break;
        case EVehicleNodeKind_Locator:
            // The range test guards the array, which is indexed by the id less kFirstAnchor.
            // Anchors without a node keep the origin.
            if (transform != nullptr && node.m_id >= kFirstAnchor && node.m_id <= kLastAnchor)
                m_anchors[node.m_id - kFirstAnchor] = PointOf(transform->m_position);
            if (transform != nullptr && node.m_id == 8)
                m_locator8 = PointOf(transform->m_position);
            // The count is tested before it is raised, so frames beyond kMaxHingeFrames are
            // dropped and m_hinges is never overrun.
            if (transform != nullptr && node.m_id == kHingeFrameId && m_hingeCount < kMaxHingeFrames)
                FillLocator(m_hinges[m_hingeCount++], int32_t(n));
            if (transform != nullptr && node.m_id == 7)
                FillLocator(m_singleHinge, int32_t(n));
            break;
        case EVehicleNodeKind_BodyPart:
            if (node.m_id == 38)
                m_soundIds[0] = MakeSoundId(GetModelId(), node.m_soundNumber);
            break;
        default:
            break;
        }
    }
}

// Used when switch 199 is on. It takes each part's origin off its shapes' positions, in the axes
// TurnShapeSet has produced, so it must run after that and only once for a set.
void VehicleDefinition::MovePartShapes()
{
    // The part nodes B to E carry their shapes about the part's own origin.
    std::vector<int32_t> done;
    for (uint16_t id = 66; id <= 69; ++id)
    {
        for (uint32_t n = 0; n < m_model.GetNodeCount(); ++n)
        {
            const VehicleModelNode& node = m_model.GetNodes()[n];
            const VehicleModelPart* const part = m_model.GetPart(node.m_part);
            // Nodes with the right id but no usable part are passed over, and the search goes on
            // to the next node.
            if (node.m_id != id || part == nullptr || node.m_part >= kMaxParts)
                continue;
            ShapeSet* const shapes = m_blob != nullptr && node.m_shapeSet != VehicleModelNode::kNoShapeSet
                                         ? m_blob->GetShapeSet(node.m_shapeSet)
                                         : nullptr;
            if (shapes != nullptr && std::find(done.begin(), done.end(), int32_t(node.m_shapeSet)) == done.end())
            {
                done.push_back(node.m_shapeSet);
                // The part's origin is the translation in elements 12 to 14 of its matrix. With an
                // origin of (1, 0.5, 0), a position row (1, 2, 3, 1) becomes (0, 1.5, 3, 1), while
                // rotation rows with w = 0 stay as they are.
                const Vector4 origin{part->m_matrix[12], part->m_matrix[13], part->m_matrix[14], 0.0f};
                for (uint32_t i = 0; i < shapes->GetCount(); ++i)
                {
                    // M × T(-p): only rows with a w move.
                    for (Vector4& row : shapes->GetShape(int32_t(i))->GetLocalMatrix().m_rows)
                        row = {row.x - row.w * origin.x, row.y - row.w * origin.y, row.z - row.w * origin.z, row.w};
                }
            }
            // Only the first node with a part counts for each id, even if it has no shape set or
            // its set was moved already.
            break;
        }
    }
}

void VehicleDefinition::MarkGlazedParts()
{
    // Slots past m_partRecords are left out. One pane with a non-zero kind is enough to mark the
    // part.
    const uint32_t slots = std::min<uint32_t>(m_model.GetPaneSlotCount(), kMaxParts);
    for (uint32_t slot = 0; slot < slots; ++slot)
    {
        for (uint32_t pane = m_model.GetFirstPane(slot); pane < m_model.GetPaneEnd(slot); ++pane)
        {
            const VehicleGlassPane* const record = m_model.GetPane(pane);
            if (record != nullptr && record->m_kind != 0)
            {
                m_partRecords[slot].m_glazed = 1;
                break;
            }
        }
    }
}

// Derives the full box size from the half sizes of the root's first shape. Half sizes 0.9, 0.7 and
// 2.2 with the centre at y = 0.6 give a box of 1.8 by 1.4 by 4.4 and a top of 1.3.
void VehicleDefinition::MeasureBox()
{
    const VehicleModelNode* const root = m_model.GetNode(0);
    const CollisionShape* const first = FirstShapeOfSet(root->m_shapeSet);
    if (first == nullptr)
        return;
    const Vector4& half = first->m_dimensions;
    const float top = first->GetLocalMatrix().m_rows[3].y;
    // A shape of no usable size or place (not a number, or past any vehicle's) keeps the default box.
    constexpr float kLargestHalfSize = 1.0e4f;
    // The comparison is negated on purpose: any comparison with a NaN is false, so NaN fails the
    // test and returns here just like a value that is too large.
    for (const float value : {half.x, half.y, half.z, top})
        if (!(std::fabs(value) <= kLargestHalfSize))
            return;
    m_boxSize = {2.0f * std::fabs(half.x), 2.0f * std::fabs(half.y), 2.0f * std::fabs(half.z), 0.0f};
    // A shape's local matrix places it in the body (row 3 its position), so its centre in model
    // space is that position.
    m_boxTop = top + half.y;
}

// Fills the node index, the owning part and, if the node has a transform, the position. m_found is
// set even without a transform, so a caller to whom that matters tests the transform itself, as
// WalkNodes does beforehand and FindLights afterwards.
void VehicleDefinition::FillLocator(ModelLocatorQuery& out, int32_t node) const
{
    const VehicleModelNode* const record = m_model.GetNode(node);
    const VehicleModelTransform* const transform =
        record != nullptr ? m_model.GetTransform(record->m_transform) : nullptr;
    out = ModelLocatorQuery();
    if (transform != nullptr)
        out.m_position = PointOf(transform->m_position);
    out.m_nodeIndex = node;
    out.m_partIndex = FindPartUpTree(node);
    out.m_found = 1;
}

void VehicleDefinition::FindLights()
{
    ModelKeyRecordIterator walk(m_model, ModelKeyRecordIterator::MaskOfKind(EVehicleNodeKind_Light));
    // Stops at kMaxLights, so further lights are not recorded, and the flags and indices set in
    // the loop don't see them either.
    for (; !walk.AtEnd() && m_lightCount < kMaxLights; walk.Next())
    {
        const VehicleModelNode& node = *walk.Current();
        if (node.m_kind != EVehicleNodeKind_Light)
            continue;
        Light& light = m_lights[m_lightCount];
        FillLocator(light.m_query, walk.CurrentIndex());
        // Replaces the 1 set by FillLocator: a light counts as found only if it has a transform
        // and thus a position.
        light.m_query.m_found = m_model.GetTransform(node.m_transform) != nullptr ? 1 : 0;
        light.m_nodeId = node.m_id;
        light.m_litByDefault = IsLitByDefault(node.m_id) ? 1 : 0;
        if (node.m_id == 50 && m_lightOf50 < 0)
            m_lightOf50 = m_lightCount;
        if (node.m_id == 51 && m_lightOf51 < 0)
            m_lightOf51 = m_lightCount;
        if (node.m_id == 78 || node.m_id == 79)
            m_hasLight78Or79 = 1;
        if (node.m_id >= 80 && node.m_id <= 83)
            m_hasLight80To83 = 1;
        ++m_lightCount;
    }
    // If just one of lights 50 and 51 exists, both indices end up pointing at it. If neither
    // exists, both stay negative.
    if (m_lightOf50 < 0)
        m_lightOf50 = m_lightOf51;
    if (m_lightOf51 < 0)
        m_lightOf51 = m_lightOf50;
}

void VehicleDefinition::BuildNodeLists()
{
    // The masks and the kinds below go together by list. A kind of 0 turns off the second check,
    // so the last list takes nodes of every kind.
    const uint32_t masks[ENodeList_Count] = {ModelKeyRecordIterator::MaskOfKind(EVehicleNodeKind_BodyPart),
                                             ModelKeyRecordIterator::MaskOfKind(EVehicleNodeKind_Wheel),
                                             ModelKeyRecordIterator::MaskOfKind(EVehicleNodeKind_Light), kAllKinds};
    const uint16_t kinds[ENodeList_Count] = {EVehicleNodeKind_BodyPart, EVehicleNodeKind_Wheel, EVehicleNodeKind_Light,
                                             0};
    for (int32_t list = 0; list < ENodeList_Count; ++list)
    {
        NodeList& out = m_nodeLists[list];
        out.m_count = 0;
        // Each list is cut off at kMaxListEntries, keeping the nodes the iterator meets first.
        for (ModelKeyRecordIterator walk(m_model, masks[list]); !walk.AtEnd() && out.m_count < kMaxListEntries;
             walk.Next())
        {
            const VehicleModelNode& node = *walk.Current();
            if (kinds[list] != 0 && node.m_kind != kinds[list])
                continue;
            out.m_entries[out.m_count++] = NodeListEntry{int16_t(walk.CurrentIndex()), node.m_firstCount};
        }
    }
    // Ids of the body parts whose part index is kept. A missing node, or one without a valid part,
    // gives -1.
    const uint16_t roles[3] = {112, 4, 5};
    for (int32_t role = 0; role < 3; ++role)
    {
        const int32_t node = FindNode(EVehicleNodeKind_BodyPart, roles[role]);
        const VehicleModelNode* const record = m_model.GetNode(node);
        m_rolePart[role] = record != nullptr && m_model.GetPart(record->m_part) != nullptr ? record->m_part : -1;
    }
    m_specialNode = FindNode(EVehicleNodeKind_Light, 72);
    // Asks for the first locator 44. The search goes through m_transformNode, so WalkNodes must
    // have run; if there is none, m_hitch is left as an empty query.
    GetNthNodeFrame(EVehicleNodeKind_Locator, 44, m_hitch, 0);
    FindExhausts();
}

// Looks for kExhaustCount locators with consecutive ids from kFirstExhaustId. One that is missing
// or has no transform stays a cleared entry without the present mark, and the others keep their
// own slots.
void VehicleDefinition::FindExhausts()
{
    for (int32_t i = 0; i < kExhaustCount; ++i)
    {
        Exhaust& exhaust = m_exhausts[i];
        exhaust = Exhaust{};
        const int32_t node = FindNode(EVehicleNodeKind_Locator, uint16_t(kFirstExhaustId + i));
        const VehicleModelNode* const record = m_model.GetNode(node);
        const VehicleModelTransform* const transform =
            record != nullptr ? m_model.GetTransform(record->m_transform) : nullptr;
        if (transform == nullptr)
            continue;
        exhaust.m_position = PointOf(transform->m_position);
        Vector4 direction{transform->m_rest[0], transform->m_rest[1], transform->m_rest[2], 0.0f};
        // An unusable direction is replaced by +z before normalising, because a vector of no
        // length or with a non-finite value can't be scaled to length 1. A direction of (0, 0, -2)
        // passes and becomes (0, 0, -1).
        if (!std::isfinite(direction.x) || !std::isfinite(direction.y) || !std::isfinite(direction.z) ||
            direction.IsNearlyZero3())
            direction = Vector4{0.0f, 0.0f, 1.0f, 0.0f};
        direction.SetNormalised3();
        exhaust.m_direction = direction;
        exhaust.m_part = FindPartUpTree(node);
        exhaust.m_present = 1;
    }
}

// Picks the largest shape of the root's set and its longest axis. The entry stays at kNoLongShape
// for motorbikes, for switches 196 and 199, without a collision shape and for sets of more than 6
// shapes.
void VehicleDefinition::FindLongShapeEntry()
{
    m_longShapeEntry = kNoLongShape;
    m_longShapeAxis = 0;
    const bool skip = m_handling.GetSwitch(196) || GetSwitch(199) || IsMotorbikeClass(m_class);
    if (skip || m_collisionShape == nullptr || m_collisionShape->GetCount() > 6)
        return;
    m_longShapeEntry = 0;
    const uint32_t count = m_collisionShape->GetCount();
    float greatest = 0.0f;
    const CollisionShape* taken = nullptr;
    // With several shapes the search leaves out entry 0; a lone shape is used itself.
    for (uint32_t i = count == 1 ? 0 : 1; i < count; ++i)
    {
        const CollisionShape* const shape = m_collisionShape->GetShape(int32_t(i));
        // The squared length is enough for comparing sizes. As the test is strictly greater, the
        // first of equal shapes wins, and shapes of zero size are never taken.
        const float length = shape->m_dimensions.Dot3(shape->m_dimensions);
        if (length > greatest)
        {
            greatest = length;
            taken = shape;
            m_longShapeEntry = uint8_t(i);
        }
    }
    // No shape had a size, or the set is empty: entry 0 and the z axis stand in.
    if (taken == nullptr)
    {
        m_longShapeAxis = 2;
        return;
    }
    const Vector4& d = taken->m_dimensions;
    // On a tie the later axis wins: (2, 2, 1) gives 1 for y, and (2, 1, 2) gives 2 for z.
    m_longShapeAxis = d.x > d.y && d.x > d.z ? 0 : d.y > d.z ? 1 : 2;
}

// --- Look-ups ----------------------------------------------------------------------------

int32_t VehicleDefinition::GetLayoutId() const
{
    const VehicleModelNode* const first = m_model.HasNodes() ? m_model.GetNode(0) : nullptr;
    return first != nullptr ? int32_t(first->m_id) : -1;
}

// Gives the index of the first match in the iterator's order, or -1. Unlike the map-based look-ups
// below, it needs no transform, part or attach point on the node and works before WalkNodes.
int32_t VehicleDefinition::FindNode(uint16_t kind, uint16_t id) const
{
    if (!m_model.HasNodes())
        return -1;
    ModelKeyRecordIterator walk(m_model, kAllKinds);
    return walk.Find(kind, id) ? walk.CurrentIndex() : -1;
}

// Compares the node recorded for each part in m_partNode, which is the last one naming that part.
// Returns a position in m_partList, and -1 until Initialise has set the part count.
int32_t VehicleDefinition::FindPartIndex(uint16_t kind, uint16_t id) const
{
    for (int32_t i = 0; i < m_partCount; ++i)
    {
        const VehicleModelNode* const node = m_model.GetNode(m_partNode[m_partList[i]]);
        if (node != nullptr && node->m_kind == kind && node->m_id == id)
            return i;
    }
    return -1;
}

// Returns the index of the attach point, not of the node. It asks only the node recorded for each
// attach point, so a match that a later node has displaced isn't found.
int32_t VehicleDefinition::FindAttachPointIndex(uint16_t kind, uint16_t id) const
{
    if (!m_model.HasNodes())
        return -1;
    const int32_t count = std::min<int32_t>(m_model.GetHeader()->m_attachPointCount, kMaxParts);
    for (int32_t i = 0; i < count; ++i)
    {
        const VehicleModelNode* const node = m_model.GetNode(m_attachNode[i]);
        if (node != nullptr && node->m_kind == kind && node->m_id == id)
            return i;
    }
    return -1;
}

bool VehicleDefinition::GetNodePosition(Vector4& out, uint16_t kind, uint16_t id) const
{
    ModelLocatorQuery query;
    if (!GetNthNodeFrame(kind, id, query, 0))
        return false;
    out = query.m_position;
    return true;
}

// Matches are counted from 0 in the order of the transform table, which need not be the order of
// the nodes. The query is cleared first, so after a false result it holds nothing from an earlier
// call.
bool VehicleDefinition::GetNthNodeFrame(uint16_t kind, uint16_t id, ModelLocatorQuery& out, int32_t n) const
{
    out = ModelLocatorQuery();
    if (!m_model.HasNodes())
        return false;
    const int32_t transforms = std::min<int32_t>(m_model.GetHeader()->m_transformCount, kMaxTransforms);
    for (int32_t t = 0; t < transforms; ++t)
    {
        const VehicleModelNode* const node = m_model.GetNode(m_transformNode[t]);
        if (node == nullptr || node->m_kind != kind || node->m_id != id)
            continue;
        // Uses up one match for each step of n: with n = 2 the first two matches are skipped and
        // the third is returned.
        if (n-- > 0)
            continue;
        FillLocator(out, m_transformNode[t]);
        return true;
    }
    return false;
}

// Starts at the node itself and climbs from parent to parent until one has a valid part. Returns
// -1 when the climb ends without one.
int32_t VehicleDefinition::FindPartUpTree(int32_t node) const
{
    for (int32_t at = node; at >= 0; at = m_model.FindParent(at))
    {
        const VehicleModelNode* const record = m_model.GetNode(at);
        if (record != nullptr && m_model.GetPart(record->m_part) != nullptr)
            return record->m_part;
    }
    return -1;
}

// --- Geometry ----------------------------------------------------------------------------

Vector4 VehicleDefinition::GetWheelCentre(int32_t i, const HandlingBlock* handling) const
{
    if (i < 0 || i >= kWheelCount)
        return {0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 rest = m_wheels[i].m_restOffset;
    if (handling != nullptr)
    {
        const float drop =
            m_dynamicsType == EVehicleObjectType_CarDynamics ? -handling->GetFloat(25) * handling->GetFloat(3) : 0.0f;
        rest = {0.0f, drop, 0.0f, 0.0f};
    }
    return m_wheels[i].m_mount.Add(rest);
}

Vector4 VehicleDefinition::GetWheelContactPoint(int32_t i, const HandlingBlock* handling) const
{
    // The radius is 0 for an index out of range, so the result is then the same origin that
    // GetWheelCentre returns.
    const float radius = i >= 0 && i < kWheelCount ? m_wheels[i].m_radius : 0.0f;
    return GetWheelCentre(i, handling).Subtract(Vector4{0.0f, radius, 0.0f, 0.0f});
}

Vector4 VehicleDefinition::GetAnchorPoint(int32_t i) const
{
    // The argument is the locator's id, not an index from 0. Only anchor 17 is shifted, by
    // handling values 248 to 250 as they are at the time of the call.
    if (i < kFirstAnchor || i > kLastAnchor)
        return {0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 anchor = m_anchors[i - kFirstAnchor];
    if (i == 17)
        anchor =
            anchor.Add(Vector4{m_handling.GetFloat(248), m_handling.GetFloat(249), m_handling.GetFloat(250), 0.0f});
    return anchor;
}

// Returns the stored value unless told to recompute. Recomputing doesn't store the result;
// Initialise does that itself.
float VehicleDefinition::GetSag(bool recompute) const
{
    if (!recompute)
        return m_sag;
    if (m_dynamicsType == EVehicleObjectType_MotorbikeDynamics)
        return kMotorbikeSag;
    return CarSagOfHandling(m_handling);
}

// Load over spring, limited to 0 to 1. With value 140 at -10, value 0 at 1500 and a spring of 1000
// the sag is 10 * 1500 * 0.01 / 1000 = 0.15.
float VehicleDefinition::CarSagOfHandling(const HandlingBlock& handling)
{
    const float spring = handling.GetFloat(1);
    // A car without a spring sags fully rather than by an undefined amount.
    if (spring == 0.0f)
        return 1.0f;
    const float sag = -handling.GetFloat(140) * handling.GetFloat(0) * 0.01f / spring;
    // NaN is tested separately because std::clamp would pass it through unchanged.
    return std::isnan(sag) ? 1.0f : std::clamp(sag, 0.0f, 1.0f);
}

float VehicleDefinition::GetRestHeight(bool spawnForm) const
{
    if (!spawnForm)
        return m_restHeight;
    if (m_dynamicsType == EVehicleObjectType_MotorbikeDynamics)
        return kMotorbikeRestHeight;
    // The first wheel present decides the height for the whole vehicle. A stored sag of 0.15 and a
    // contact point at y = -0.6 give -0.15 + 0.6 = 0.45.
    for (int32_t i = 0; i < kWheelCount; ++i)
    {
        if (m_wheels[i].m_present != 0)
            return -m_sag - GetWheelContactPoint(i, nullptr).y;
    }
    return kWheellessRestHeight;
}

// Limits the travel to value 188 from above and, unless raw is set, to value 292 from below, then
// adds the same rest offset the wheels use. A travel of 0.3 with an upper limit of 0.2 and values
// 25 and 3 at 0.1 and 0.5 gives 0.2 - 0.05 = 0.15. The lower limit is applied last, so it wins if
// the two cross.
float VehicleDefinition::ClampSuspensionTravel(int32_t dynamicsType, const HandlingBlock& handling, float travel,
                                               bool raw) const
{
    if (dynamicsType != EVehicleObjectType_CarDynamics)
        return 0.0f;
    float limited = std::min(travel, handling.GetFloat(188));
    if (!raw)
        limited = std::max(limited, handling.GetFloat(292));
    return limited - handling.GetFloat(25) * handling.GetFloat(3);
}

Vector4 VehicleDefinition::GetLightColour(uint16_t nodeId) const
{
    if (nodeId < 80 || nodeId > 83)
        return {1.0f, 1.0f, 1.0f, 1.0f};
    // The four light ids map onto handling words 191 to 194, for example 82 reads word 193. They
    // are fetched as words because they hold packed colours, not floats.
    return DecodePackedColour(m_handling.GetWord(191 + (nodeId - 80)));
}

float VehicleDefinition::GetCrossSize() const
{
    const ShapeSet* const shapes = m_collisionShape;
    // m_boxSize holds full sizes while shape dimensions are half sizes, hence the extra 0.5. A box
    // 1.8 wide and 4.4 long gives 0.675, the same as a shape with half sizes 0.9 and 2.2.
    if (shapes == nullptr || shapes->GetCount() == 0)
        return 0.75f * std::min(m_boxSize.x, m_boxSize.z) * 0.5f;
    const Vector4& half = shapes->GetShape(0)->m_dimensions;
    return 0.75f * std::min(half.x, half.z);
}

int32_t VehicleDefinition::GetPoseCount() const
{
    const VehicleModelHeader* const header = m_model.GetHeader();
    if (header == nullptr || !m_model.HasNodes())
        return 0;
    // Poses beyond kMaxPoses don't count, and GetPoseIndex and GetPivot use this same limit, so an
    // index they accept lies within it.
    return std::min<int32_t>(header->m_nodeDataCount, kMaxPoses);
}

int32_t VehicleDefinition::GetPoseIndex(int32_t node) const
{
    const VehicleModelNode* const record = m_model.GetNode(node);
    if (record == nullptr || record->m_nodeData < 0 || record->m_nodeData >= GetPoseCount())
        return -1;
    return record->m_nodeData;
}

// Goes from the pose to the node recorded for it in WalkNodes and on to that node's attach point.
// Null if either link is missing.
const VehicleModelAttachPoint* VehicleDefinition::GetPivot(int32_t poseIndex) const
{
    if (poseIndex < 0 || poseIndex >= GetPoseCount())
        return nullptr;
    const VehicleModelNode* const node = m_model.GetNode(m_nodeDataNode[poseIndex]);
    return node != nullptr ? m_model.GetAttachPoint(node->m_attachPoint) : nullptr;
}

bool VehicleDefinition::KeepsDeformation() const
{
    const VehicleModelHeader* const header = m_model.GetHeader();
    // The flag says the opposite of the method, so a clear bit means true. Without a header the
    // answer is false, as in the flag getters that follow.
    return header != nullptr && (header->m_modelFlags & EVehicleModelFlag_KeepsNoDeformation) == 0;
}

bool VehicleDefinition::UsesLowDamageThresholds() const
{
    const VehicleModelHeader* const header = m_model.GetHeader();
    return header != nullptr && (header->m_modelFlags & EVehicleModelFlag_LowDamageThresholds) != 0;
}

bool VehicleDefinition::GetExplosionSwitch() const
{
    const VehicleModelHeader* const header = m_model.GetHeader();
    return header != nullptr && (header->m_modelFlags & EVehicleModelFlag_Burns) != 0;
}

bool VehicleDefinition::AllowsExplosion() const
{
    const VehicleModelHeader* const header = m_model.GetHeader();
    return header != nullptr && (header->m_modelFlags & EVehicleModelFlag_ExplosionAllowed) != 0;
}

int32_t VehicleDefinition::GetSmokeSourcePart() const
{
    return FindPartIndex(EVehicleNodeKind_BodyPart, kSmokeSourceNodeId);
}

Vector4 VehicleDefinition::GetSmokeOffset() const
{
    // The list position serves directly as a part index, which holds because Initialise fills
    // m_partList with the identity.
    const int32_t part = GetSmokeSourcePart();
    const VehicleModelPart* const record = part >= 0 ? m_model.GetPart(part) : nullptr;
    // The w component tells the cases apart: 0 when there is no such part, 1 for a real position,
    // even one at the origin.
    if (record == nullptr)
        return Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    return Vector4{record->m_matrix[12], record->m_matrix[13], record->m_matrix[14], 1.0f};
}

// Maps wheel node ids to slots in m_wheels. Any id not listed gives 0, so the result is always a
// usable index but doesn't prove that the id belongs to a wheel.
int32_t VehicleDefinition::WheelIndexOfNode(uint16_t id)
{
    switch (id)
    {
    case 30:
        return 1;
    case 27:
        return 2;
    case 29:
        return 3;
    case 43:
        return 4;
    case 42:
        return 5;
    case 137:
        return 6;
    case 138:
        return 7;
    default:
        return 0;
    }
}
