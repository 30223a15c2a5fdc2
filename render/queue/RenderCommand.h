#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "render/effects/EffectKey.h"
#include "render/device/HandlePool.h"
#include "render/queue/RenderSortKey.h"

#include <cstdint>

/// Kinds of render command; a type from ERenderCommandType_Count on ends a translation.
enum ERenderCommandType : uint32_t
{
    ERenderCommandType_Pass = 0,
    ERenderCommandType_ThresholdPass = 1,
    ERenderCommandType_FourTapPass = 2,
    ERenderCommandType_SetTarget = 3,
    ERenderCommandType_Clear = 4,
    ERenderCommandType_ClipPlane = 5,
    ERenderCommandType_OcclusionQuery = 6,
    ERenderCommandType_Copy = 7,
    ERenderCommandType_Count = 8,
};

/// What a command draws into or reads from. 0-6 are slots of the shared texture table, 7-15 the
/// command list's own targets (7 is never made).
enum ERenderCommandTarget : uint32_t
{
    ERenderCommandTarget_Placeholder = 0,
    ERenderCommandTarget_BackBuffer = 1,
    ERenderCommandTarget_DepthStencil = 2,
    ERenderCommandTarget_NoTexture = 3,
    ERenderCommandTarget_Black = 4,
    ERenderCommandTarget_White = 5,
    ERenderCommandTarget_RadialMask = 6,
    ERenderCommandTarget_Unmade = 7,
    ERenderCommandTarget_Square256 = 8,
    ERenderCommandTarget_Square128A = 9,
    ERenderCommandTarget_Square128B = 10,
    ERenderCommandTarget_Square64 = 11,
    ERenderCommandTarget_Square32 = 12,
    ERenderCommandTarget_Square16 = 13,
    ERenderCommandTarget_Square256B = 14,
    ERenderCommandTarget_Square512 = 15,
    ERenderCommandTarget_Count = 16,
};

/// The header every render command starts with: its type and the key that places it in the draw
/// order. Commands live in the frame arena for one frame.
struct RenderCommand
{
    uint32_t m_type;
    RenderSortKey m_key;
};

/// A full-screen pass reading one source target.
struct PassCommand : RenderCommand
{
    uint32_t m_source = ERenderCommandTarget_Placeholder;
    uint32_t m_viewIndex = 0;
    Matrix44 m_objectMatrix = Matrix44::Identity();    ///< "g_ObjectToWorld"
    Matrix44 m_textureMatrix = Matrix44::Identity();   ///< "s_TexToWorld"
    Vector4 m_colourMultiplier{1.0f, 1.0f, 1.0f, 1.0f}; ///< "g_v4DiffuseMultiplier"
    Vector4 m_colourOffset{0.0f, 0.0f, 0.0f, 0.0f};     ///< "g_v4DiffuseOffset"
    uint32_t m_renderBin = 10;
    uint32_t m_renderFlags = 112;
    uint32_t m_effectType = EEffectType_PostProcessSingleTransform;
};

/// A pass that keeps only colours above a threshold.
struct ThresholdPass : PassCommand
{
    Vector4 m_threshold{0.0f, 0.0f, 0.0f, 0.0f};        ///< "g_ColourThreshold"
};

/// A pass that reads four sources, each through its own texture matrix and colour modulation.
struct FourTapPass : RenderCommand
{
    static constexpr uint32_t kTaps = 4;

    Matrix44 m_objectMatrix = Matrix44::Identity();    ///< "g_ObjectToWorld"
    Matrix44 m_textureMatrices[kTaps] = {Matrix44::Identity(), Matrix44::Identity(), Matrix44::Identity(),
                                         Matrix44::Identity()};   ///< "g_Tex4TexToWorld"
    Vector4 m_colourModulations[kTaps] = {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f},
                                          {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
    uint32_t m_sources[kTaps] = {};                     ///< "g_Texture0" to "g_Texture3"
    uint32_t m_viewIndex = 0;
    uint32_t m_renderBin = 10;
    uint32_t m_renderFlags = 112;
    uint32_t m_effectType = EEffectType_PostProcess4xTransform;
};

/// Switches the colour and depth targets and, when asked, the viewport.
struct SetTargetCommand : RenderCommand
{
    uint32_t m_viewIndex = 0;
    uint32_t m_colourTargetId = ERenderCommandTarget_BackBuffer;
    PoolHandle m_colourTarget = kNoHandle;   ///< filled in by the translation
    uint32_t m_depthTargetId = ERenderCommandTarget_DepthStencil;
    PoolHandle m_depthTarget = kNoHandle;    ///< filled in by the translation
    float m_viewport[4] = {};                ///< x0, y0, x1, y1 in pixels, filled in by the translation
    bool m_setViewport = false;
};

/// Clears the current target.
struct ClearCommand : RenderCommand
{
    bool m_clearColour = true;
    bool m_clearDepth = true;
    bool m_clearStencil = true;
    uint32_t m_colour = 0;      ///< A8R8G8B8
    uint32_t m_extraFlags = 0;  ///< further clear flag bits
};

/// Sets user clip plane 0 so that points with a clip-space z below the height are cut away.
struct ClipPlaneCommand : RenderCommand
{
    float m_height = 0.0f;
    float m_unread = 1.0f;
};

/// Begins (1) or ends (0) the occlusion query.
struct OcclusionQueryCommand : RenderCommand
{
    uint32_t m_begin = 1;
};

/// Copies a rectangle of the current target onto a whole target texture.
struct CopyCommand : RenderCommand
{
    uint32_t m_source = ERenderCommandTarget_Placeholder;
    uint32_t m_destination = ERenderCommandTarget_Placeholder;
    PoolHandle m_sourceTexture = kNoHandle;        ///< filled in by the translation
    PoolHandle m_destinationTexture = kNoHandle;   ///< filled in by the translation
    float m_sourceRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};   ///< x0, y0, x1, y1 as fractions of the current target
    float m_unreadRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};

// A producer's first key is SortKey(view index, bin) of render/queue/RenderSortKey.h: the view index in
// the top four bits, the bin below it, every lower bit 0. Producers add 1 for every command they
// make so that their commands keep their order.
static_assert(SortKey(1, 50) == (kSortKeyViewGroup.Place(1) | kSortKeyBin.Place(50)));

/// Each takes the record from the frame arena and fills the header and the defaults; null when
/// the arena has no room.
PassCommand* NewPassCommand(RenderSortKey key);
ThresholdPass* NewThresholdPass(RenderSortKey key);
FourTapPass* NewFourTapPass(RenderSortKey key);
SetTargetCommand* NewSetTargetCommand(RenderSortKey key);
ClearCommand* NewClearCommand(RenderSortKey key);
ClipPlaneCommand* NewClipPlaneCommand(RenderSortKey key);
OcclusionQueryCommand* NewOcclusionQueryCommand(RenderSortKey key);
CopyCommand* NewCopyCommand(RenderSortKey key);
