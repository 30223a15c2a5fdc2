#pragma once

#include "render/effects/PacketComponent.h"

#include "core/maths/Vector4.h"

#include <cstdint>

/// Packet kinds the drawing code tells apart.
enum ERenderPacketKind : uint32_t
{
    ERenderPacketKind_Plain = 0,          ///< allocated plain
    ERenderPacketKind_MemoryDraw3 = 3,    ///< vertices from buffer memory
    ERenderPacketKind_NotQueued = 4,      ///< never reaches the draw list
    ERenderPacketKind_MemoryDraw5 = 5,    ///< vertices from buffer memory
    ERenderPacketKind_Sprite = 6,         ///< single-handle sprite; vertices from buffer memory
    ERenderPacketKind_Model = 9,
};

/// The header of every draw in the render queue, followed in the same frame-arena allocation by
/// the blocks it owns. A block pointer is valid only while its bit is in the component mask.
/// Valid for one frame. (Larger than a 4-byte-pointer layout's 160 bytes: the block pointers are 8.)
struct alignas(16) RenderPacket
{
    /// The flags bit that marks a packet drawn only once per frame (bit 0 of the flags' byte 3).
    static constexpr uint32_t kDrawOnceFlag = 1u << 24;

    uint32_t m_kind;              ///< ERenderPacketKind
    uint32_t m_viewIndex;         ///< the view that submitted it
    uint32_t m_effectType;        ///< EEffectType
    uint32_t m_id;                ///< from the packet id counter; the sort's tie-break
    Vector4 m_tint;               ///< the draw request's colour
    float m_vertexScale[4];       ///< x, y, z and a spare word; bound as "g_VertexScaleFactor"
    uint32_t m_sortHashSource;    ///< the model handle
    uint32_t m_flags;             ///< kDrawOnceFlag
    float m_alpha;                ///< bound as "g_fAlpha"
    uint32_t m_extraEffectMask;   ///< material component bits OR-ed into every pass record's key
    uint32_t m_passIndex;         ///< which of the material's six pass records to use
    uint32_t m_totalSize;         ///< header plus owned blocks, bytes
    uint32_t m_componentMask;     ///< the EPacketComponent bits present
    uint32_t m_sharedMask;        ///< the bits whose blocks are shared, not owned
    uint32_t m_sharedCount;
    uint32_t m_frame;             ///< variant index of animated materials
    float m_depth;                ///< distance for the depth-sorted bins and the draw-once rule
    void* m_blocks[EPacketComponent_Count];

    bool IsDrawOnce() const { return (m_flags & kDrawOnceFlag) != 0; }
    bool HasComponent(EPacketComponent component) const
    {
        return (m_componentMask & PacketComponentBit(component)) != 0;
    }
    /// The block of a component; null when its bit is not in the component mask.
    void* GetBlock(EPacketComponent component) const
    {
        return HasComponent(component) ? m_blocks[component] : nullptr;
    }
    /// The block of a component as its record type.
    template <EPacketComponent Component>
    typename PacketBlockType<Component>::Type* Get() const
    {
        return static_cast<typename PacketBlockType<Component>::Type*>(GetBlock(Component));
    }
};

/// Bytes of a packet header.
inline constexpr uint32_t kRenderPacketHeaderBytes = sizeof(RenderPacket);
static_assert(kRenderPacketHeaderBytes % kPacketBlockAlignment == 0, "blocks follow the header aligned");

/// The next packet id; ids count up from 0 after ResetRenderPacketIds.
uint32_t NextRenderPacketId();
/// Starts packet ids at 0 again (once a frame and when the renderer changes mode).
void ResetRenderPacketIds();

/// A packet with the blocks of (mask minus sharedMask) from the frame arena behind its header,
/// laid from the highest bit down; the shared bits point at sharedBlocks[bit]. Kind 0, next id,
/// every other field 0. Null when the arena is exhausted.
RenderPacket* AllocPacket(uint32_t mask, void* const* sharedBlocks, uint32_t sharedMask);
/// A packet with only the ParameterBlock component (an empty ParameterSetList). Null when the
/// arena is exhausted.
RenderPacket* AllocParameterPacket();
/// Frame-arena memory for the block of the lowest bit set in `mask` (a block several packets
/// share); null for an empty mask or an exhausted arena.
void* AllocBlock(uint32_t mask);
