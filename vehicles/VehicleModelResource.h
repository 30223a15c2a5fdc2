#pragma once

#include <cstddef>
#include <cstdint>

struct PhysicsDataBlob;

/// The 48-byte header of a vehicle model resource ("UPVH").
struct VehicleModelHeader
{
    static constexpr uint32_t kNodeVersion = 5;       ///< from here on the node tables exist
    static constexpr uint32_t kSecondBlobVersion = 6; ///< from here on the glass table exists

    uint8_t m_unread[12];
    uint32_t m_version;
    uint32_t m_nodeCount;
    /// Bits 0-11 the model index, bits 12-15 the variant.
    uint32_t m_modelId;
    /// Offset of the glass table from the start of the physics data blob.
    int32_t m_secondBlobOffset;
    uint32_t m_unread2;
    uint16_t m_transformCount;
    uint16_t m_attachPointCount;
    uint16_t m_partCount;
    uint16_t m_nodeDataCount;
    /// Model flags (EVehicleModelFlag).
    uint8_t m_modelFlags;
    uint8_t m_unread3[7];
};
static_assert(sizeof(VehicleModelHeader) == 48);

/// Bits of the header's model flags.
enum EVehicleModelFlag : uint8_t
{
    /// Corner damage never crushes the body's collision box.
    EVehicleModelFlag_KeepsNoDeformation = 0x01,
    /// Both damage-mix thresholds of the part damage are 0.01.
    EVehicleModelFlag_LowDamageThresholds = 0x02,
    /// The vehicle burns when badly hit at full damage and may explode (the explosion switch).
    EVehicleModelFlag_Burns = 0x04,
    /// A fire that runs out explodes the vehicle (the allow-explosion test).
    EVehicleModelFlag_ExplosionAllowed = 0x08,
};

/// Node kinds with a role in the vehicle code.
enum EVehicleNodeKind : uint16_t
{
    EVehicleNodeKind_BodyPart = 1,
    EVehicleNodeKind_Wheel = 2,
    EVehicleNodeKind_Locator = 3,
    EVehicleNodeKind_Light = 8,
    EVehicleNodeKind_PoseOrder = 31,
};

/// One node of the model's tree (32 bytes), stored in pre-order.
struct VehicleModelNode
{
    static constexpr uint16_t kNoShapeSet = 0xFFFF;
    /// The render model index of a node that draws nothing (a model's undrawn first node).
    static constexpr uint16_t kNoRenderModel = 0xFFFF;
    /// Bit of the flag byte: the part can break.
    static constexpr uint8_t kFlagBreakable = 0x02;

    uint16_t m_kind;
    uint16_t m_id;
    /// Bit k-1 set when the node belongs to the walk of kind k.
    uint32_t m_kindMask;
    /// Bytes 8-11 as one word; byte 11 (bits 24-31) is the flag byte.
    uint32_t m_flags;
    /// Nodes in this node's subtree, itself included.
    uint16_t m_subtreeSize;
    uint16_t m_firstCount;
    uint16_t m_secondCount;
    /// Bits 0-9 used.
    int16_t m_soundNumber;
    uint16_t m_shapeSet;
    int16_t m_transform;
    int16_t m_attachPoint;
    int16_t m_part;
    /// The node's pose index.
    int16_t m_nodeData;
    /// The node's render model index within the model's render container.
    uint16_t m_renderModel;

    uint8_t GetFlagByte() const { return uint8_t(m_flags >> 24); }
    /// Whether the node names a submodel to draw.
    bool IsDrawn() const { return m_renderModel != kNoRenderModel; }
};
static_assert(sizeof(VehicleModelNode) == 32);

/// A transform record: a position (w not read), then 16 bytes for the Parts that read them.
struct VehicleModelTransform
{
    float m_position[4];
    float m_rest[4];
};
static_assert(sizeof(VehicleModelTransform) == 32);

/// An attach-point record: a pivot, its position and its hinge axis.
struct VehicleModelAttachPoint
{
    float m_position[4];
    float m_axis[4];
};
static_assert(sizeof(VehicleModelAttachPoint) == 32);

/// A part record: the part's matrix (row 3 its position), mass and principal inertia.
struct VehicleModelPart
{
    float m_matrix[16];
    float m_mass;
    float m_inertia[3];
};
static_assert(sizeof(VehicleModelPart) == 80);

/// A node data record (the node's pose data), 64 bytes.
struct VehicleModelNodeData
{
    float m_values[16];
};
static_assert(sizeof(VehicleModelNodeData) == 64);

/// A glass pane record (20 bytes); the kind byte: 0 lamp cover, otherwise a window.
struct VehicleGlassPane
{
    uint32_t m_position;
    uint32_t m_deformedPosition;
    uint8_t m_normal[3];
    uint8_t m_kind;
    uint8_t m_deformedNormal[3];
    uint8_t m_unread;
    uint16_t m_sideRatio;
    uint16_t m_unread2;
};
static_assert(sizeof(VehicleGlassPane) == 20);

/// A loaded vehicle model resource, checked once and then read in place: the header, the node
/// tree, the four record tables, the physics data blob and (version 6 on) the glass table. Every
/// count, extent and offset is checked against the entry; a resource that fails is refused whole.
/// A resource below version 5 is accepted with no nodes.
class VehicleModelResource
{
public:
    /// Most panes the glass table is read for.
    static constexpr uint32_t kMaxPanes = 800;

    /// Checks the entry; true when it can be read. The data stays the caller's, is never changed
    /// and must outlive the view.
    [[nodiscard]] bool Bind(const uint8_t* data, size_t size);
    /// Why the last Bind refused the entry, for the data report; empty when it did not.
    const char* GetRefusal() const { return m_refusal; }
    /// The entry's bytes (the resource's identity) and size.
    const uint8_t* GetData() const { return m_data; }
    size_t GetSize() const { return m_size; }
    /// The bytes from the physics data blob to the end of the entry (the blob and what follows it).
    const uint8_t* GetBlobBytes() const { return m_blobBytes; }
    size_t GetBlobByteCount() const { return m_blobByteCount; }
    bool IsBound() const { return m_header != nullptr; }

    const VehicleModelHeader* GetHeader() const { return m_header; }
    uint32_t GetModelId() const { return m_header != nullptr ? m_header->m_modelId : 0; }
    uint32_t GetVersion() const { return m_header != nullptr ? m_header->m_version : 0; }
    bool HasNodes() const { return m_nodes != nullptr; }
    uint32_t GetNodeCount() const { return m_nodes != nullptr ? m_header->m_nodeCount : 0; }

    const VehicleModelNode* GetNodes() const { return m_nodes; }
    const VehicleModelNode* GetNode(int32_t i) const;
    const VehicleModelTransform* GetTransform(int32_t i) const;
    const VehicleModelAttachPoint* GetAttachPoint(int32_t i) const;
    const VehicleModelPart* GetPart(int32_t i) const;
    const VehicleModelNodeData* GetNodeData(int32_t i) const;
    const VehicleModelTransform* GetTransformTable() const { return m_transforms; }
    const VehicleModelAttachPoint* GetAttachPointTable() const { return m_attachPoints; }
    const VehicleModelPart* GetPartTable() const { return m_parts; }
    const VehicleModelNodeData* GetNodeDataTable() const { return m_nodeData; }

    /// Whether the physics data blob resolves.
    bool HasPhysicsBlob() const { return m_blobResolves; }
    /// The glass table: pane count (at most 800), part slots, the first pane of a slot and a pane.
    bool HasGlass() const { return m_glassBytes != nullptr; }
    uint32_t GetPaneCount() const { return m_paneCount; }
    uint32_t GetPaneSlotCount() const { return m_slotCount; }
    /// The slot's first pane, at most 799; 0 for a slot outside the table.
    uint32_t GetFirstPane(uint32_t slot) const;
    /// The panes of a slot: from its first pane to the next slot's (the last slot to the pane count).
    uint32_t GetPaneEnd(uint32_t slot) const;
    const VehicleGlassPane* GetPane(uint32_t index) const;

    /// The index of the node's parent (the nearest earlier node whose subtree holds it), or -1.
    int32_t FindParent(int32_t node) const;

    /// Reads the node and attach-point tables from the given copies (as many records as the bound
    /// resource holds) in place of the entry's own; nothing for an unbound resource or a null copy.
    /// The copies must outlive the view.
    void UseOwnNodeTables(const VehicleModelNode* nodes, const VehicleModelAttachPoint* attachPoints);

private:
    template <typename T>
    static const T* Record(const T* table, uint32_t count, int32_t i)
    {
        return table != nullptr && i >= 0 && uint32_t(i) < count ? table + i : nullptr;
    }

    const VehicleModelHeader* m_header = nullptr;
    const VehicleModelNode* m_nodes = nullptr;
    const VehicleModelAttachPoint* m_attachPoints = nullptr;
    const VehicleModelPart* m_parts = nullptr;
    const VehicleModelTransform* m_transforms = nullptr;
    const VehicleModelNodeData* m_nodeData = nullptr;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    const uint8_t* m_blobBytes = nullptr;
    size_t m_blobByteCount = 0;
    bool m_blobResolves = false;
    const uint8_t* m_glassBytes = nullptr;
    uint32_t m_paneCount = 0;
    uint32_t m_slotCount = 0;
    uint32_t m_storedPaneCount = 0;
    const char* m_refusal = "";
};

/// A walk over a model's node table in stored order that keeps to the nodes of a walk mask:
/// a node outside the mask is stepped over with its whole subtree.
class ModelKeyRecordIterator
{
public:
    /// The walk of node kind k uses the mask bit k-1.
    static constexpr uint32_t MaskOfKind(uint16_t kind) { return kind >= 1 && kind <= 32 ? 1u << (kind - 1) : 0u; }

    ModelKeyRecordIterator(const VehicleModelResource& model, uint32_t walkMask);

    /// One step from the current node; false at the end of the table (or at a damaged subtree size).
    bool Next();
    /// Steps until the current node is (kind, id), the current one included; true when found.
    bool Find(uint16_t kind, uint16_t id);
    bool AtEnd() const { return m_current >= m_count; }
    const VehicleModelNode* Current() const { return AtEnd() ? nullptr : m_nodes + m_current; }
    int32_t CurrentIndex() const { return int32_t(m_current); }

private:
    const VehicleModelNode* m_nodes;
    uint32_t m_count;
    uint32_t m_current = 0;
    uint32_t m_walkMask;
};
