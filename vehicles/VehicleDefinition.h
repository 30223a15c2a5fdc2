#pragma once

#include "core/maths/Vector4.h"
#include "core/maths/VehicleClassFunctions.h"
#include "vehicles/HandlingBlock.h"
#include "vehicles/VehicleModelResource.h"
#include "vehicles/VehicleObjectTypes.h"

#include <cstdint>
#include <vector>

struct CollisionShape;
struct PhysicsDataBlob;
struct ShapeSet;
class VehicleModelTable;
class VehicleConfigRegistry;
class VehicleSoundParamView;

/// Where a node of a model is: its position (w 1), the part record of the node or of its first
/// ancestor that has one, the node itself, and whether it was found.
struct ModelLocatorQuery
{
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_partIndex = -1;
    int32_t m_nodeIndex = -1;
    uint8_t m_found = 0;
};

/// The switch that lets a class-13 model be made with the tank body; the garage and one mission
/// spawn set it only around their spawn call.
extern uint8_t AllowTankBody;

/// The shared, read-only description of one vehicle model: class, dynamics model, handling values,
/// wheel geometry, box size and views into the loaded model resource through which bodies find
/// their nodes, parts, lights and attach points. Made from the vehicle pool set by the definition
/// cache, initialised once from the model resource, read-only afterwards.
class VehicleDefinition
{
public:
    static constexpr uint32_t kNoModel = 201;
    static constexpr uint32_t kNoSound = 0xFFFFFFFFu;
    static constexpr int32_t kWheelCount = 8;
    static constexpr int32_t kMaxTransforms = 64;
    static constexpr int32_t kMaxParts = 20;
    static constexpr int32_t kMaxListEntries = 64;
    static constexpr int32_t kMaxHingeFrames = 4;
    /// The locator id of the hinge frames.
    static constexpr uint16_t kHingeFrameId = 6;
    static constexpr int32_t kMaxLights = 20;
    static constexpr int32_t kFirstAnchor = 16;
    static constexpr int32_t kLastAnchor = 26;
    static constexpr uint8_t kNoLongShape = 255;
    /// Node poses a vehicle keeps at most (pose indices 0-19).
    static constexpr int32_t kMaxPoses = 20;
    /// The body node whose part the smoke of a damaged vehicle rises from: the bonnet.
    static constexpr uint16_t kSmokeSourceNodeId = 4;

    /// One entry of a node list: a node and its following-node count.
    struct NodeListEntry
    {
        int16_t m_node;
        uint16_t m_following;
    };
    struct NodeList
    {
        NodeListEntry m_entries[kMaxListEntries];
        int32_t m_count = 0;
    };
    /// The node lists: kinds 1, 2 and 8, and every node.
    enum ENodeList : int32_t
    {
        ENodeList_BodyParts = 0,
        ENodeList_Wheels,
        ENodeList_Lights,
        ENodeList_All,
        ENodeList_Count,
    };
    struct Wheel
    {
        uint32_t m_present = 0;
        Vector4 m_mount{0.0f, 0.0f, 0.0f, 0.0f};
        float m_radius = 0.0f;
        float m_width = 0.0f;
        Vector4 m_restOffset{0.0f, 0.0f, 0.0f, 0.0f};
    };
    struct Light
    {
        ModelLocatorQuery m_query;
        uint16_t m_nodeId = 0;
        uint8_t m_litByDefault = 0;
    };
    /// An exhaust pipe: where it is, the direction its puffs leave in, the part it belongs to (-1
    /// none) and whether the model has it.
    struct Exhaust
    {
        Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
        Vector4 m_direction{0.0f, 0.0f, 1.0f, 0.0f};
        int32_t m_part = -1;
        uint8_t m_present = 0;
    };
    static constexpr int32_t kExhaustCount = 4;
    /// The exhausts are the locator nodes of these ids and the three after.
    static constexpr uint16_t kFirstExhaustId = 100;
    struct PartRecord
    {
        Vector4 m_vectors[4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
        uint8_t m_glazed = 0;
    };

    VehicleDefinition();
    virtual ~VehicleDefinition();
    VehicleDefinition(const VehicleDefinition&) = delete;
    VehicleDefinition& operator=(const VehicleDefinition&) = delete;

    /// The id of the model's first node; 0 without nodes.
    virtual uint32_t GetRootNodeId() const;

    /// Ids of the tank's turret and gun nodes (kind 1), and of the model nodes that become them.
    static constexpr uint16_t kTurretNodeId = 143;
    static constexpr uint16_t kGunNodeId = 144;
    static constexpr uint16_t kTurretSourceNodeId = 60;
    static constexpr uint16_t kGunSourceNodeId = 58;
    /// Makes the tank's turret and gun: node (1, 60) becomes (1, 143) and node (1, 58) becomes
    /// (1, 144), each with the two low bits of its flag word cleared and, when it has a pivot, the
    /// pivot's axis turned to (0, 1, 0) for the turret and (-1, 0, 0) for the gun. The change lies in
    /// the definition's own node tables (the loaded entry is never written), holds for every vehicle
    /// of the model and stays; a second call finds nothing more to change.
    void MakeTurretNodes();

    /// Reads the model: class from the model table, handling from the class preset changed by the
    /// model's handling blob or file, then (version 5 on) the nodes, wheels, shapes, lights and glass.
    /// The entry's bytes must stay while the definition lives. False when the resource is damaged
    /// (the definition then has a class, types and handling, but no nodes).
    bool Initialise(const uint8_t* resource, size_t size);

    // --- Class and types ---------------------------------------------------------------
    uint32_t GetModelId() const;
    VehicleClass GetVehicleClass() const { return m_class; }
    int32_t GetBodyType() const;
    int32_t GetDynamicsType() const { return m_dynamicsType; }
    int32_t GetControlScheme() const;
    int32_t GetOperatorType() const;
    bool IsClass6() const { return m_class == 6; }
    /// The types of a class (the tank body only while AllowTankBody is set).
    static int32_t BodyTypeOfClass(VehicleClass vehicleClass);
    static int32_t DynamicsTypeOfClass(VehicleClass vehicleClass);
    static int32_t ControlSchemeOfClass(VehicleClass vehicleClass);
    static int32_t OperatorTypeOfClass(VehicleClass vehicleClass);
    /// The handling block a definition of the class starts from.
    static const HandlingBlock& GetClassPreset(VehicleClass vehicleClass);

    // --- Model views -----------------------------------------------------------------
    const VehicleModelResource& GetModel() const { return m_model; }
    /// The resource bytes the definition was initialised from (also when they were refused).
    const uint8_t* GetResource() const { return m_resource; }
    const VehicleModelPart* GetPartTable() const { return m_model.GetPartTable(); }
    const VehicleModelAttachPoint* GetAttachPointTable() const { return m_model.GetAttachPointTable(); }
    const VehicleModelTransform* GetTransformTable() const { return m_model.GetTransformTable(); }
    const VehicleModelNodeData* GetNodeDataTable() const { return m_model.GetNodeDataTable(); }
    /// The default collision shape (the shape set of the first node), in the game's axes.
    ShapeSet* GetCollisionShape() const { return m_collisionShape; }
    /// The definition's copy of the model's physics data blob, in the game's axes.
    PhysicsDataBlob* GetPhysicsBlob() const { return m_blob; }

    // --- Node look-ups ---------------------------------------------------------------
    /// The id of the model's first node record (its layout); -1 without nodes.
    int32_t GetLayoutId() const;
    int32_t FindNode(uint16_t kind, uint16_t id) const;
    int32_t FindPartIndex(uint16_t kind, uint16_t id) const;
    int32_t FindAttachPointIndex(uint16_t kind, uint16_t id) const;
    /// The position (w 1) of the first node (kind, id) with a transform; false when there is none.
    bool GetNodePosition(Vector4& out, uint16_t kind, uint16_t id) const;
    /// The n-th node (kind, id) among the nodes with a transform, in transform-table order.
    bool GetNthNodeFrame(uint16_t kind, uint16_t id, ModelLocatorQuery& out, int32_t n) const;
    /// The part index of the node or of its first ancestor that has one; -1 when none has.
    int32_t FindPartUpTree(int32_t node) const;
    int32_t GetNodeOfTransform(int32_t i) const { return i >= 0 && i < kMaxTransforms ? m_transformNode[i] : -1; }
    int32_t GetNodeOfPart(int32_t i) const { return i >= 0 && i < kMaxParts ? m_partNode[i] : -1; }
    int32_t GetNodeOfAttachPoint(int32_t i) const { return i >= 0 && i < kMaxParts ? m_attachNode[i] : -1; }
    int32_t GetNodeOfNodeData(int32_t i) const { return i >= 0 && i < kMaxParts ? m_nodeDataNode[i] : -1; }
    const NodeList& GetNodeList(ENodeList list) const { return m_nodeLists[list]; }
    /// The model's pose count (its node data records, at most 20).
    int32_t GetPoseCount() const;
    /// A node's pose index: its node data index when that names a record below 20; else -1.
    int32_t GetPoseIndex(int32_t node) const;
    /// The pivot of a pose index: the attach point of the node that has the pose; null for an index
    /// outside 0-19 or a node without an attach point.
    const VehicleModelAttachPoint* GetPivot(int32_t poseIndex) const;
    /// Whether corner damage may crush the collision box.
    bool KeepsDeformation() const;
    /// Whether the part damage uses the 0.01 thresholds.
    bool UsesLowDamageThresholds() const;
    /// The explosion switch (model flag 0x04): the vehicle can burn and explode.
    bool GetExplosionSwitch() const;
    /// The allow-explosion test (model flag 0x08): a fire that runs out explodes it.
    bool AllowsExplosion() const;
    /// The smoke source: the part slot of the bonnet (body node 4), -1 without one; the smoke rises
    /// from the bonnet part's origin (vehicle space, w 1; zero without a source).
    int32_t GetSmokeSourcePart() const;
    Vector4 GetSmokeOffset() const;

    // --- Geometry --------------------------------------------------------------------
    const Wheel& GetWheel(int32_t i) const { return m_wheels[i]; }
    bool IsWheelPresent(int32_t i) const { return i >= 0 && i < kWheelCount && m_wheels[i].m_present != 0; }
    /// Mount point i plus the rest offset (recomputed from the block when one is given).
    Vector4 GetWheelCentre(int32_t i, const HandlingBlock* handling) const;
    Vector4 GetWheelContactPoint(int32_t i, const HandlingBlock* handling) const;
    /// Anchor point 16-26 (17 moved by handling values 248-250).
    Vector4 GetAnchorPoint(int32_t i) const;
    float GetRestHeight(bool spawnForm) const;
    float GetSag(bool recompute) const;
    /// The sag of a car on a handling block: clamp(-value 140 x value 0 x 0.01 / value 1, 0, 1); a
    /// block without a spring sags fully.
    static float CarSagOfHandling(const HandlingBlock& handling);
    float ClampSuspensionTravel(int32_t dynamicsType, const HandlingBlock& handling, float travel, bool raw) const;
    /// The colour of a light node: handling values 191-194 for ids 80-83, white otherwise.
    Vector4 GetLightColour(uint16_t nodeId) const;
    float GetCrossSize() const;
    const Vector4& GetBoxSize() const { return m_boxSize; }
    float GetBoxTop() const { return m_boxTop; }
    /// The height of the underside of the collision box above the model origin.
    float GetDefinitionHeight() const { return m_boxTop - m_boxSize.y; }
    /// The model's visual size.
    float GetBoundingRadius() const { return m_boundingRadius; }
    float GetSpecialRadius() const { return m_specialRadius; }
    int32_t GetSpecialNode() const { return m_specialNode; }
    float GetMotorbikeWheelDistance() const { return m_motorbikeWheelDistance; }
    const Vector4& GetLocator8() const { return m_locator8; }
    uint8_t GetLongShapeEntry() const { return m_longShapeEntry; }
    uint8_t GetLongShapeAxis() const { return m_longShapeAxis; }
    int32_t GetPartCount() const { return m_partCount; }
    int32_t GetBreakablePartCount() const { return m_breakableCount; }
    int32_t GetPartIndexOfRole(int32_t role) const { return m_rolePart[role]; } ///< 0: (1,112), 1: (1,4), 2: (1,5)
    const PartRecord& GetPartRecord(int32_t i) const { return m_partRecords[i]; }
    uint32_t GetSoundId(int32_t i) const { return m_soundIds[i]; }
    /// The hinge frames: the first four locators of kHingeFrameId; the nitro's flames burn at them.
    int32_t GetHingeFrameCount() const { return m_hingeCount; }
    const ModelLocatorQuery& GetHingeFrame(int32_t i) const { return m_hinges[i]; }
    const ModelLocatorQuery& GetSingleHingeFrame() const { return m_singleHinge; }
    const ModelLocatorQuery& GetHitchLocator() const { return m_hitch; }
    const Exhaust& GetExhaust(int32_t i) const { return m_exhausts[i]; }
    int32_t GetLightCount() const { return m_lightCount; }
    const Light& GetLight(int32_t i) const { return m_lights[i]; }
    int32_t GetLightIndexOf50() const { return m_lightOf50; }
    int32_t GetLightIndexOf51() const { return m_lightOf51; }
    bool HasLight78Or79() const { return m_hasLight78Or79 != 0; }
    bool HasLight80To83() const { return m_hasLight80To83 != 0; }
    VehicleSoundParamView* GetSoundView() const { return m_soundView; }

    // --- Handling and switches -------------------------------------------------------
    const HandlingBlock& GetHandling() const { return m_handling; }
    HandlingBlock& GetHandlingForInitialisation() { return m_handling; }
    /// A model switch by its handling value number (195-220), some forced by class or dynamics.
    bool GetSwitch(int32_t number) const;
    /// Whether the model has its lights (and siren): a light 80-83, or value 267, or value 201.
    bool GetLightsSwitch() const;
    /// Whether the model is a special one for its sounds, or value 268, or value 201.
    bool GetSpecialModelSwitch() const;

    /// The wheel of a wheel node's id: 30, 27, 29, 43, 42, 137 and 138 are wheels 1-7, every other
    /// id wheel 0.
    static int32_t WheelIndexOfNode(uint16_t id);

    /// The packed sound id of a model's sound number.
    static uint32_t MakeSoundId(uint32_t modelId, int32_t number);

private:
    void ReadHandling();
    void CopyNodeTables();
    void CopyPhysicsBlob();
    void TurnShapeSet(int32_t set, std::vector<int32_t>& done);
    void WalkNodes();
    void MovePartShapes();
    void MarkGlazedParts();
    void MeasureBox();
    void FindLights();
    void BuildNodeLists();
    void FindLongShapeEntry();
    void FillLocator(ModelLocatorQuery& out, int32_t node) const;
    void FindExhausts();
    const CollisionShape* FirstShapeOfSet(int32_t set) const;

    int32_t m_dynamicsType = EVehicleObjectType_CarDynamics;
    VehicleClass m_class = 1;
    VehicleModelResource m_model;
    const uint8_t* m_resource = nullptr;
    uint32_t m_modelId = kNoModel;
    int16_t m_transformNode[kMaxTransforms];
    int16_t m_partNode[kMaxParts];
    int16_t m_attachNode[kMaxParts];
    int16_t m_nodeDataNode[kMaxParts];
    NodeList m_nodeLists[ENodeList_Count];
    /// The model's physics blob, copied so that its shapes can be turned into the game's axes
    /// while the loaded entry stays as it was read.
    std::vector<uint32_t> m_blobCopy;
    /// The definition's own node and attach-point tables, copied from the model entry; the model
    /// view reads these, so that a change the definition makes (the tank's turret) stays its own.
    std::vector<VehicleModelNode> m_nodeTable;
    std::vector<VehicleModelAttachPoint> m_attachTable;
    PhysicsDataBlob* m_blob = nullptr;
    ShapeSet* m_collisionShape = nullptr;
    int32_t m_partCount = 0;
    float m_boundingRadius = 3.0f;
    float m_boxTop = 0.0f;
    int32_t m_rolePart[3] = {-1, -1, -1};
    int32_t m_partList[kMaxParts] = {};
    Vector4 m_boxSize{2.0f, 1.5f, 5.0f, 0.0f};
    uint8_t m_longShapeEntry = kNoLongShape;
    uint8_t m_longShapeAxis = 0;
    Wheel m_wheels[kWheelCount];
    float m_specialRadius = 0.0f;
    float m_sag = 0.0f;
    float m_restHeight = 0.0f;
    int32_t m_specialNode = -1;
    float m_motorbikeWheelDistance = 0.0f;
    Vector4 m_locator8{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_anchors[kLastAnchor - kFirstAnchor + 1];
    uint32_t m_soundIds[2] = {kNoSound, kNoSound};
    int32_t m_hingeCount = 0;
    ModelLocatorQuery m_hinges[kMaxHingeFrames];
    ModelLocatorQuery m_singleHinge;
    ModelLocatorQuery m_hitch;
    Exhaust m_exhausts[kExhaustCount];
    Light m_lights[kMaxLights];
    int32_t m_lightCount = 0;
    int32_t m_lightOf50 = -1;
    int32_t m_lightOf51 = -1;
    uint8_t m_hasLight78Or79 = 0;
    uint8_t m_hasLight80To83 = 0;
    PartRecord m_partRecords[kMaxParts];
    int32_t m_breakableCount = 0;
    VehicleSoundParamView* m_soundView = nullptr;
    HandlingBlock m_handling;
};
