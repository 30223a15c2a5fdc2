// The numbered state blocks: the render and sampler states each block requests.

#include "render/device/RenderStateBlocks.h"

namespace
{
// Switch states share the pair's value field with references and bit masks, so off and on are
// integers rather than bools.
constexpr uint32_t kOff = 0;
constexpr uint32_t kOn = 1;

// ---------------------------------------------------------------------------------------------
// The blocks. Render states are requested in the order listed; several blocks name a state twice
// or give it the value it already has, which costs nothing.

constexpr RenderStatePair kBlock1States[] = {{ERenderState_ZFunc, ECompareFunc_LessEqual},
                                             {ERenderState_AlphaBlendEnable, kOff},
                                             {ERenderState_AlphaTestEnable, kOff},
                                             {ERenderState_CullMode, ECullMode_CW},
                                             {ERenderState_FogEnable, kOn}};
// Block 1 with an alpha reference added. The reference has no effect on draws made while the alpha
// test is off, as it is here.
constexpr RenderStatePair kBlock2States[] = {{ERenderState_ZFunc, ECompareFunc_LessEqual},
                                             {ERenderState_AlphaBlendEnable, kOff},
                                             {ERenderState_AlphaTestEnable, kOff},
                                             {ERenderState_CullMode, ECullMode_CW},
                                             {ERenderState_FogEnable, kOn},
                                             {ERenderState_AlphaRef, 2u}};
// Opaque and tested against depth, but leaves no depth behind, so geometry drawn later can cover
// these pixels even when it lies farther away.
constexpr RenderStatePair kBlock4States[] = {
    {ERenderState_ZFunc, ECompareFunc_LessEqual}, {ERenderState_ZWriteEnable, kOff},
    {ERenderState_AlphaBlendEnable, kOff},        {ERenderState_AlphaTestEnable, kOff},
    {ERenderState_CullMode, ECullMode_CW},        {ERenderState_FogEnable, kOff}};
// The solid half of a split at alpha 192 whose other half is block 6: GreaterEqual keeps 192 to
// 255. The block does not request AlphaTestEnable, so the comparison counts only where something
// else has the test switched on.
constexpr RenderStatePair kBlock5States[] = {{ERenderState_AlphaBlendEnable, kOff},
                                             {ERenderState_AlphaRef, 192u},
                                             {ERenderState_AlphaFunc, ECompareFunc_GreaterEqual},
                                             {ERenderState_FogEnable, kOn},
                                             {ERenderState_CullMode, ECullMode_CW}};
// Linear between mip levels as well as within them, so detail fades with distance instead of
// stepping from one level to the next.
constexpr SamplerStatePair kBlock5Samplers[] = {{ESamplerState_MinFilter, ETextureFilter_Linear},
                                                {ESamplerState_MagFilter, ETextureFilter_Linear},
                                                {ESamplerState_MipFilter, ETextureFilter_Linear}};
// The translucent half of the split: Less keeps alpha 0 to 191, so 191 is drawn here and 192
// belongs to block 5. Depth writes are off so that these blended pixels do not hide what is drawn
// behind them later. The reference must stay equal to block 5's, or the two halves overlap or
// leave a gap.
constexpr RenderStatePair kBlock6States[] = {
    {ERenderState_AlphaBlendEnable, kOn},        {ERenderState_AlphaTestEnable, kOn},
    {ERenderState_ZWriteEnable, kOff},           {ERenderState_AlphaRef, 192u},
    {ERenderState_AlphaFunc, ECompareFunc_Less}, {ERenderState_FogEnable, kOn},
    {ERenderState_CullMode, ECullMode_None}};
// The same filters as block 5. If both blocks draw one surface, different filters would give a
// pixel different alpha in each pass, and the two tests would no longer meet exactly at 192.
constexpr SamplerStatePair kBlock6Samplers[] = {{ESamplerState_MinFilter, ETextureFilter_Linear},
                                                {ESamplerState_MagFilter, ETextureFilter_Linear},
                                                {ESamplerState_MipFilter, ETextureFilter_Linear}};
// Opaque with fog and ordinary culling. Of the alpha test it sets just the reference; whether the
// test runs, and with which comparison, is up to what else is in force.
constexpr RenderStatePair kBlock7States[] = {{ERenderState_AlphaBlendEnable, kOff},
                                             {ERenderState_AlphaRef, 32u},
                                             {ERenderState_FogEnable, kOn},
                                             {ERenderState_CullMode, ECullMode_CW}};
// Three linear filters as in blocks 5 and 6, which matters where the sampled alpha is compared
// with a reference: interpolated alpha gives a smoother outline than point samples.
constexpr SamplerStatePair kBlock7Samplers[] = {{ESamplerState_MinFilter, ETextureFilter_Linear},
                                                {ESamplerState_MagFilter, ETextureFilter_Linear},
                                                {ESamplerState_MipFilter, ETextureFilter_Linear}};
// A cutout drawn from both sides: pixels are either kept whole or dropped, with no blending. It
// names no alpha reference, so the one in force sets the threshold; with 128, for example, alpha
// 129 and up would be drawn.
constexpr RenderStatePair kBlock8States[] = {
    {ERenderState_ZFunc, ECompareFunc_LessEqual},   {ERenderState_FogEnable, kOn},
    {ERenderState_AlphaBlendEnable, kOff},          {ERenderState_AlphaTestEnable, kOn},
    {ERenderState_AlphaFunc, ECompareFunc_Greater}, {ERenderState_CullMode, ECullMode_None}};
// Asks just for blending between mip levels and leaves the minification and magnification filters
// as they are.
constexpr SamplerStatePair kBlock8Samplers[] = {{ESamplerState_MipFilter, ETextureFilter_Linear}};
// LessEqual with 254 keeps alpha 0 to 254 and rejects just the fully opaque 255, so this pass
// blends the parts of a surface that are not solid. It writes no depth, and it leaves the cull
// mode to others.
constexpr RenderStatePair kBlock9States[] = {
    {ERenderState_ZWriteEnable, kOff},   {ERenderState_ZFunc, ECompareFunc_LessEqual},
    {ERenderState_FogEnable, kOn},       {ERenderState_AlphaBlendEnable, kOn},
    {ERenderState_AlphaTestEnable, kOn}, {ERenderState_AlphaFunc, ECompareFunc_LessEqual},
    {ERenderState_AlphaRef, 254u}};
// Blends but also writes depth. The alpha test matters for that reason: pixels at 128 or below are
// dropped before they can write depth, otherwise nearly invisible ones would hide geometry drawn
// behind them afterwards. Alpha 129 is the lowest that is drawn.
constexpr RenderStatePair kBlock10States[] = {{ERenderState_ZWriteEnable, kOn},
                                              {ERenderState_FogEnable, kOn},
                                              {ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_AlphaTestEnable, kOn},
                                              {ERenderState_AlphaFunc, ECompareFunc_Greater},
                                              {ERenderState_AlphaRef, 128u}};
// The test is on but Always passes, so the reference of 128 rejects nothing and even alpha 0
// reaches the blend. Both sides are drawn, and with depth writes off neither side can hide the
// other.
constexpr RenderStatePair kBlock11States[] = {{ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_FogEnable, kOn},
                                              {ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_AlphaTestEnable, kOn},
                                              {ERenderState_AlphaFunc, ECompareFunc_Always},
                                              {ERenderState_CullMode, ECullMode_None},
                                              {ERenderState_AlphaRef, 128u}};
// Blended without depth writes. Greater with 2 drops alpha 0, 1 and 2; under source-alpha blending
// such pixels would add less than one percent of their colour, so dropping them saves blending
// with hardly a visible change.
constexpr RenderStatePair kBlock12States[] = {{ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_FogEnable, kOn},
                                              {ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_AlphaTestEnable, kOn},
                                              {ERenderState_AlphaFunc, ECompareFunc_Greater},
                                              {ERenderState_AlphaRef, 2u}};
// Plain opaque drawing with fog. Depth, culling and stencil are not named, so this block can be
// combined with others that choose them.
constexpr RenderStatePair kBlock13States[] = {
    {ERenderState_AlphaTestEnable, kOff}, {ERenderState_AlphaBlendEnable, kOff}, {ERenderState_FogEnable, kOn}};
// Block 13 with the alpha test on. Neither comparison nor reference is given, so a block or
// material that relies on a particular threshold has to request it as well.
constexpr RenderStatePair kBlock15States[] = {
    {ERenderState_AlphaTestEnable, kOn}, {ERenderState_AlphaBlendEnable, kOff}, {ERenderState_FogEnable, kOn}};
// Sampler filters are requested apart from the render states, so the cutout edge that block 15
// tests is interpolated whatever its render states leave open.
constexpr SamplerStatePair kBlock15Samplers[] = {{ESamplerState_MinFilter, ETextureFilter_Linear},
                                                 {ESamplerState_MagFilter, ETextureFilter_Linear},
                                                 {ESamplerState_MipFilter, ETextureFilter_Linear}};
// Blended, fogged and depth tested, dropping alpha 0 to 2 as block 12 does. Unlike block 12 it
// does not switch depth writes off, so whether these pixels write depth depends on what else is
// requested.
constexpr RenderStatePair kBlock16States[] = {
    {ERenderState_ZFunc, ECompareFunc_LessEqual},   {ERenderState_FogEnable, kOn},
    {ERenderState_AlphaBlendEnable, kOn},           {ERenderState_AlphaTestEnable, kOn},
    {ERenderState_AlphaFunc, ECompareFunc_Greater}, {ERenderState_AlphaRef, 2u}};
// Block 16 limited to pixels whose stencil value is exactly 1. The three stencil operations are
// Keep, so drawing does not wear the mask away and overlapping layers all pass. The full compare
// mask matters: a stencil value of 3 fails here, whereas a compare mask of 1 would let it through.
constexpr RenderStatePair kBlock17States[] = {{ERenderState_ZFunc, ECompareFunc_LessEqual},
                                              {ERenderState_FogEnable, kOn},
                                              {ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_AlphaTestEnable, kOn},
                                              {ERenderState_AlphaFunc, ECompareFunc_Greater},
                                              {ERenderState_AlphaRef, 2u},
                                              {ERenderState_StencilEnable, kOn},
                                              {ERenderState_StencilFunc, ECompareFunc_Equal},
                                              {ERenderState_StencilPass, EStencilOp_Keep},
                                              {ERenderState_StencilZFail, EStencilOp_Keep},
                                              {ERenderState_StencilFail, EStencilOp_Keep},
                                              {ERenderState_StencilRef, 1u},
                                              {ERenderState_StencilMask, 0xFFFFFFFFu},
                                              {ERenderState_StencilWriteMask, 0xFFFFFFFFu}};
// Strict Less rejects a surface at exactly the depth already stored, so a layer laid on top of
// existing geometry at equal depth does not appear. Fog is off and alpha 0 and 1 are dropped.
constexpr RenderStatePair kBlock18States[] = {
    {ERenderState_ZFunc, ECompareFunc_Less}, {ERenderState_ZWriteEnable, kOff},
    {ERenderState_FogEnable, kOff},          {ERenderState_AlphaBlendEnable, kOn},
    {ERenderState_AlphaTestEnable, kOn},     {ERenderState_AlphaFunc, ECompareFunc_Greater},
    {ERenderState_CullMode, ECullMode_CW},   {ERenderState_AlphaRef, 1u}};
// Differs from block 18 in two ways: LessEqual lets a surface at the stored depth through, which a
// coplanar overlay needs, and the cull mode is left to others.
constexpr RenderStatePair kBlock19States[] = {{ERenderState_ZFunc, ECompareFunc_LessEqual},
                                              {ERenderState_FogEnable, kOff},
                                              {ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_AlphaTestEnable, kOn},
                                              {ERenderState_AlphaFunc, ECompareFunc_Greater},
                                              {ERenderState_AlphaRef, 1u}};
// Entry for entry the same requests as block 19. The blocks are looked up by number, so each
// number keeps its own list, and a change made to one does not reach the other.
constexpr RenderStatePair kBlock20States[] = {{ERenderState_ZFunc, ECompareFunc_LessEqual},
                                              {ERenderState_FogEnable, kOff},
                                              {ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_AlphaTestEnable, kOn},
                                              {ERenderState_AlphaFunc, ECompareFunc_Greater},
                                              {ERenderState_AlphaRef, 1u}};
// Block 16 with the reference lowered from 2 to 1: a pixel with alpha 2 is drawn here and dropped
// there.
constexpr RenderStatePair kBlock21States[] = {
    {ERenderState_ZFunc, ECompareFunc_LessEqual},   {ERenderState_FogEnable, kOn},
    {ERenderState_AlphaBlendEnable, kOn},           {ERenderState_AlphaTestEnable, kOn},
    {ERenderState_AlphaFunc, ECompareFunc_Greater}, {ERenderState_AlphaRef, 1u}};
// Counts volume faces lying behind the scene, in step with block 23. ZFunc Greater passes where a
// face is farther than the stored depth, and each such pixel takes one off the stencil. Culling is
// the same as in block 1, so this pass draws the faces turned towards the viewer. Colour and depth
// stay untouched, because the count must be taken against the scene's own depth. The reference
// plays no part, since the stencil test always passes and Decr does not use it.
constexpr RenderStatePair kBlock22States[] = {{ERenderState_FogEnable, kOff},
                                              {ERenderState_StencilEnable, kOn},
                                              {ERenderState_AlphaBlendEnable, kOff},
                                              {ERenderState_AlphaTestEnable, kOff},
                                              {ERenderState_AlphaFunc, ECompareFunc_Always},
                                              {ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_StencilEnable, kOn},
                                              {ERenderState_ZFunc, ECompareFunc_Greater},
                                              {ERenderState_StencilFunc, ECompareFunc_Always},
                                              {ERenderState_StencilZFail, EStencilOp_Keep},
                                              {ERenderState_StencilFail, EStencilOp_Keep},
                                              {ERenderState_StencilRef, 1u},
                                              {ERenderState_StencilMask, 0xFFFFFFFFu},
                                              {ERenderState_StencilWriteMask, 0xFFFFFFFFu},
                                              {ERenderState_ColourWriteEnable, 0u},
                                              {ERenderState_StencilPass, EStencilOp_Decr},
                                              {ERenderState_CullMode, ECullMode_CW}};
// The other half of the count: culling is reversed, so the faces turned away are drawn and add one
// where they lie behind the scene. For a scene point inside a closed volume, just the far face is
// behind it, giving 1. A point in front of the volume has both faces behind it, +1 and -1, giving
// 0; a point beyond the volume has neither, also 0. Cull mode and stencil operation must change
// together in both blocks, or the counts no longer cancel.
constexpr RenderStatePair kBlock23States[] = {{ERenderState_FogEnable, kOff},
                                              {ERenderState_StencilEnable, kOn},
                                              {ERenderState_AlphaTestEnable, kOff},
                                              {ERenderState_AlphaBlendEnable, kOff},
                                              {ERenderState_AlphaFunc, ECompareFunc_Always},
                                              {ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_StencilEnable, kOn},
                                              {ERenderState_ZFunc, ECompareFunc_Greater},
                                              {ERenderState_StencilFunc, ECompareFunc_Always},
                                              {ERenderState_StencilZFail, EStencilOp_Keep},
                                              {ERenderState_StencilFail, EStencilOp_Keep},
                                              {ERenderState_StencilRef, 1u},
                                              {ERenderState_StencilMask, 0xFFFFFFFFu},
                                              {ERenderState_StencilWriteMask, 0xFFFFFFFFu},
                                              {ERenderState_ColourWriteEnable, 0u},
                                              {ERenderState_StencilPass, EStencilOp_Incr},
                                              {ERenderState_CullMode, ECullMode_CCW}};
// Switches fog, blending and the alpha test on without choosing blend factors, comparison or
// reference. Its look therefore depends on the values in force for those states.
constexpr RenderStatePair kBlock24States[] = {
    {ERenderState_FogEnable, kOn}, {ERenderState_AlphaBlendEnable, kOn}, {ERenderState_AlphaTestEnable, kOn}};
// Does not say whether the alpha test is on, but Always makes that irrelevant: no pixel is
// rejected either way.
constexpr RenderStatePair kBlock25States[] = {{ERenderState_FogEnable, kOff},
                                              {ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_AlphaFunc, ECompareFunc_Always}};
// Touches the switch alone, so comparison and reference have to come from another request.
constexpr RenderStatePair kBlock26States[] = {{ERenderState_AlphaTestEnable, kOn}};
// DestBlend One keeps the target's full value and adds the source to it. The source factor is not
// named, so how strongly the source counts is decided elsewhere. The alpha comparison and
// reference are idle while the test is off.
constexpr RenderStatePair kBlock27States[] = {
    {ERenderState_AlphaBlendEnable, kOn},           {ERenderState_AlphaTestEnable, kOff},
    {ERenderState_AlphaFunc, ECompareFunc_Greater}, {ERenderState_AlphaRef, 1u},
    {ERenderState_BlendOp, EBlendOp_Add},           {ERenderState_DestBlend, EBlend_One}};
// Always ignores the stored depth and writes are off, so this draws over whatever is there and
// leaves the depth buffer as it was. Draw order alone decides what ends up on top.
constexpr RenderStatePair kBlock28States[] = {{ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_FogEnable, kOff},
                                              {ERenderState_ZFunc, ECompareFunc_Always},
                                              {ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_AlphaTestEnable, kOn}};
// Turns off fog and nothing else; the block's other effect is in its sampler list.
constexpr RenderStatePair kBlock29States[] = {{ERenderState_FogEnable, kOff}};
// Clamps along every axis, so filtering at a texture's border does not pull in texels from the
// opposite edge. A coordinate of 1.01 reads the last texel; with wrapping it would read near the
// first.
constexpr SamplerStatePair kBlock29Samplers[] = {{ESamplerState_AddressU, ETextureAddress_Clamp},
                                                 {ESamplerState_AddressV, ETextureAddress_Clamp},
                                                 {ESamplerState_AddressW, ETextureAddress_Clamp}};
// An overlay mixed by source alpha: alpha 0.25 gives a quarter source and three quarters target.
// It names neither StencilEnable nor StencilFunc, but with all three operations on Keep it cannot
// change stencil values even if the stencil test is on.
constexpr RenderStatePair kBlock30States[] = {{ERenderState_FogEnable, kOff},
                                              {ERenderState_ZFunc, ECompareFunc_Always},
                                              {ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_AlphaTestEnable, kOn},
                                              {ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_SrcBlend, EBlend_SrcAlpha},
                                              {ERenderState_DestBlend, EBlend_InvSrcAlpha},
                                              {ERenderState_StencilPass, EStencilOp_Keep},
                                              {ERenderState_StencilZFail, EStencilOp_Keep},
                                              {ERenderState_StencilFail, EStencilOp_Keep},
                                              {ERenderState_StencilRef, 255u},
                                              {ERenderState_StencilMask, 0xFFFFFFFFu},
                                              {ERenderState_StencilWriteMask, 0xFFFFFFFFu}};
// Stamps a shape into the stencil buffer without showing anything: colour and depth writes are
// off, and passing pixels store 255. The alpha test runs first and gives the stamp its outline, so
// alpha 240 writes 255 while 239 leaves the stencil value alone. Depth always passes, so scene
// geometry does not cut into the shape.
constexpr RenderStatePair kBlock31States[] = {{ERenderState_FogEnable, kOff},
                                              {ERenderState_ZFunc, ECompareFunc_Always},
                                              {ERenderState_AlphaBlendEnable, kOff},
                                              {ERenderState_AlphaTestEnable, kOn},
                                              {ERenderState_AlphaFunc, ECompareFunc_GreaterEqual},
                                              {ERenderState_AlphaRef, 240u},
                                              {ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_ColourWriteEnable, 0u},
                                              {ERenderState_StencilEnable, kOn},
                                              {ERenderState_StencilFunc, ECompareFunc_Always},
                                              {ERenderState_StencilPass, EStencilOp_Replace},
                                              {ERenderState_StencilZFail, EStencilOp_Keep},
                                              {ERenderState_StencilFail, EStencilOp_Keep},
                                              {ERenderState_StencilRef, 255u},
                                              {ERenderState_StencilMask, 0xFFFFFFFFu},
                                              {ERenderState_StencilWriteMask, 0xFFFFFFFFu}};
// The same stamp as block 31 with 254 in place of 255. Since the stencil test is Always, the later
// stamp wins where the two overlap. The value 254 is the one block 33 compares with, so the two
// have to change together.
constexpr RenderStatePair kBlock32States[] = {{ERenderState_FogEnable, kOff},
                                              {ERenderState_ZFunc, ECompareFunc_Always},
                                              {ERenderState_AlphaBlendEnable, kOff},
                                              {ERenderState_AlphaTestEnable, kOn},
                                              {ERenderState_AlphaFunc, ECompareFunc_GreaterEqual},
                                              {ERenderState_AlphaRef, 240u},
                                              {ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_ColourWriteEnable, 0u},
                                              {ERenderState_StencilEnable, kOn},
                                              {ERenderState_StencilFunc, ECompareFunc_Always},
                                              {ERenderState_StencilPass, EStencilOp_Replace},
                                              {ERenderState_StencilZFail, EStencilOp_Keep},
                                              {ERenderState_StencilFail, EStencilOp_Keep},
                                              {ERenderState_StencilRef, 254u},
                                              {ERenderState_StencilMask, 0xFFFFFFFFu},
                                              {ERenderState_StencilWriteMask, 0xFFFFFFFFu}};
// Blends by source alpha, but just where the stencil holds 254, the value block 32 stamps. A pixel
// stamped 254 and then 255 by block 31 is skipped, as is one holding 0, so the stamps must be
// drawn before anything uses this block. Keep leaves the stamp in place, so several draws can
// share it.
constexpr RenderStatePair kBlock33States[] = {{ERenderState_FogEnable, kOff},
                                              {ERenderState_ZFunc, ECompareFunc_Always},
                                              {ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_AlphaTestEnable, kOn},
                                              {ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_SrcBlend, EBlend_SrcAlpha},
                                              {ERenderState_DestBlend, EBlend_InvSrcAlpha},
                                              {ERenderState_StencilEnable, kOn},
                                              {ERenderState_StencilFunc, ECompareFunc_Equal},
                                              {ERenderState_StencilPass, EStencilOp_Keep},
                                              {ERenderState_StencilZFail, EStencilOp_Keep},
                                              {ERenderState_StencilFail, EStencilOp_Keep},
                                              {ERenderState_StencilRef, 254u},
                                              {ERenderState_StencilMask, 0xFFFFFFFFu},
                                              {ERenderState_StencilWriteMask, 0xFFFFFFFFu}};
// Block 28 with LessEqual in place of Always: still blended and without depth writes, but hidden
// by nearer geometry.
constexpr RenderStatePair kBlock34States[] = {{ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_FogEnable, kOff},
                                              {ERenderState_ZFunc, ECompareFunc_LessEqual},
                                              {ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_AlphaTestEnable, kOn}};
// The same render state as block 29, without its clamping, so textures may go on repeating.
constexpr RenderStatePair kBlock35States[] = {{ERenderState_FogEnable, kOff}};
// The stencil comparison has the reference on the left: 1 <= stencil passes for any value but 0,
// so counts of 1, 2 or more are treated alike. Such nonzero counts are what blocks 22 and 23 leave
// inside a volume. Write mask 7 covers bits 0 to 2 and so leaves out bit 3, the channel that
// blocks 40, 41, 48, 49 and 52 write alone. The blend factors are set here, but the blend switch
// is not.
constexpr RenderStatePair kBlock36States[] = {{ERenderState_StencilEnable, kOn},
                                              {ERenderState_FogEnable, kOn},
                                              {ERenderState_StencilRef, 1u},
                                              {ERenderState_StencilFunc, ECompareFunc_LessEqual},
                                              {ERenderState_StencilPass, EStencilOp_Keep},
                                              {ERenderState_ColourWriteEnable, 7u},
                                              {ERenderState_BlendOp, EBlendOp_Add},
                                              {ERenderState_SrcBlend, EBlend_SrcAlpha},
                                              {ERenderState_DestBlend, EBlend_InvSrcAlpha}};
// Mixes by the alpha already in the target rather than the source's: a stored alpha of 0.25 gives
// a quarter source and three quarters target. That alpha must therefore be in place before the
// draw. The stencil comparison and reference are those of block 36 but have no effect, because the
// stencil test is off. Unlike most blended blocks here it writes depth.
constexpr RenderStatePair kBlock37States[] = {{ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_StencilEnable, kOff},
                                              {ERenderState_FogEnable, kOn},
                                              {ERenderState_StencilRef, 1u},
                                              {ERenderState_StencilFunc, ECompareFunc_LessEqual},
                                              {ERenderState_StencilPass, EStencilOp_Keep},
                                              {ERenderState_ZEnable, kOn},
                                              {ERenderState_ZFunc, ECompareFunc_LessEqual},
                                              {ERenderState_ZWriteEnable, kOn},
                                              {ERenderState_ColourWriteEnable, 7u},
                                              {ERenderState_BlendOp, EBlendOp_Add},
                                              {ERenderState_SrcBlend, EBlend_DestAlpha},
                                              {ERenderState_DestBlend, EBlend_InvDestAlpha}};
// With every colour channel masked, a draw can still change depth and stencil, as far as the other
// states allow.
constexpr RenderStatePair kBlock39States[] = {{ERenderState_ColourWriteEnable, 0u}};
// Replaces the channel of write mask 8 wherever the stencil is 1 or more, and leaves the rest of
// the target alone. The depth test is on but Always passes, so just the stencil decides. One and
// Zero amount to source * 1 + target * 0, the same result as the switched-off blending, so the
// block gives the same output even if blending gets turned on.
constexpr RenderStatePair kBlock40States[] = {{ERenderState_AlphaTestEnable, kOff},
                                              {ERenderState_AlphaBlendEnable, kOff},
                                              {ERenderState_AlphaFunc, ECompareFunc_Always},
                                              {ERenderState_StencilEnable, kOn},
                                              {ERenderState_FogEnable, kOff},
                                              {ERenderState_StencilRef, 1u},
                                              {ERenderState_StencilFunc, ECompareFunc_LessEqual},
                                              {ERenderState_StencilPass, EStencilOp_Keep},
                                              {ERenderState_ZEnable, kOn},
                                              {ERenderState_ZFunc, ECompareFunc_Always},
                                              {ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_SrcBlend, EBlend_One},
                                              {ERenderState_DestBlend, EBlend_Zero},
                                              {ERenderState_ColourWriteEnable, 8u}};
// Adds to the channel of write mask 8 where block 40 replaces it: a stored 0.5 and a source of
// 0.25 give 0.75, so repeated draws build up. No stencil state is named, so a stencil test left on
// by another request would still limit it.
constexpr RenderStatePair kBlock41States[] = {{ERenderState_AlphaTestEnable, kOff},
                                              {ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_AlphaFunc, ECompareFunc_Always},
                                              {ERenderState_FogEnable, kOff},
                                              {ERenderState_ZEnable, kOn},
                                              {ERenderState_ZFunc, ECompareFunc_Always},
                                              {ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_SrcBlend, EBlend_One},
                                              {ERenderState_DestBlend, EBlend_One},
                                              {ERenderState_ColourWriteEnable, 8u}};
// ZEnable off removes the depth test and depth writes together, so ZFunc and ZWriteEnable no
// longer matter for these draws. Blocks 28 and 30 reach a similar result with the depth test left
// on, by Always and disabled writes.
constexpr RenderStatePair kBlock42States[] = {{ERenderState_AlphaTestEnable, kOn},
                                              {ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_FogEnable, kOff},
                                              {ERenderState_ZEnable, kOff}};
// Writes neither colour nor depth, so a draw leaves its mark at most in the stencil buffer or in
// an occlusion query's pixel count. The alpha test is off so that the whole shape counts, not just
// its opaque texels. The depth comparison is not named; it decides which pixels pass.
constexpr RenderStatePair kBlock47States[] = {{ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_FogEnable, kOff},
                                              {ERenderState_AlphaBlendEnable, kOff},
                                              {ERenderState_AlphaTestEnable, kOff},
                                              {ERenderState_ColourWriteEnable, 0u}};
// Does two jobs in one draw: it adds the source, scaled by its alpha, to the channel of write mask
// 8, and it stores 1 in the stencil for each pixel that passes the depth test. That mark is
// accepted by blocks 17 (1 equals 1), 36 and 40 (1 <= 1), and rejected by block 52 (1 > 1 is
// false). The operation for pixels failing the depth test is not requested here.
constexpr RenderStatePair kBlock48States[] = {{ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_AlphaTestEnable, kOff},
                                              {ERenderState_ZFunc, ECompareFunc_LessEqual},
                                              {ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_FogEnable, kOff},
                                              {ERenderState_StencilRef, 1u},
                                              {ERenderState_StencilPass, EStencilOp_Replace},
                                              {ERenderState_StencilFunc, ECompareFunc_Always},
                                              {ERenderState_StencilFail, EStencilOp_Keep},
                                              {ERenderState_StencilEnable, kOn},
                                              {ERenderState_ColourWriteEnable, 8u},
                                              {ERenderState_SrcBlend, EBlend_SrcAlpha},
                                              {ERenderState_DestBlend, EBlend_One}};
// Smooths the texture where it is stretched over more pixels than it has texels; the filters for
// shrinking are left alone.
constexpr SamplerStatePair kBlock48Samplers[] = {{ESamplerState_MagFilter, ETextureFilter_Linear}};
// Adds into the channel of write mask 8 like block 41, but leaves fog, the alpha test and the
// depth comparison to others. BlendOp is set to Add explicitly, which undoes a reverse subtraction
// requested by block 58.
constexpr RenderStatePair kBlock49States[] = {
    {ERenderState_BlendOp, EBlendOp_Add}, {ERenderState_SrcBlend, EBlend_One}, {ERenderState_DestBlend, EBlend_One},
    {ERenderState_AlphaBlendEnable, kOn}, {ERenderState_ZWriteEnable, kOff},   {ERenderState_ColourWriteEnable, 8u}};
// Writes 0 over stencil marks wherever the drawn pixels pass the depth test; hidden pixels keep
// their marks. It names stencil states alone, so colour, depth and blending can be chosen by
// another block in the same draw.
constexpr RenderStatePair kBlock50States[] = {{ERenderState_StencilEnable, kOn},
                                              {ERenderState_StencilFunc, ECompareFunc_Always},
                                              {ERenderState_StencilPass, EStencilOp_Replace},
                                              {ERenderState_StencilZFail, EStencilOp_Keep},
                                              {ERenderState_StencilFail, EStencilOp_Keep},
                                              {ERenderState_StencilRef, 0u},
                                              {ERenderState_StencilMask, 0xFFFFFFFFu},
                                              {ERenderState_StencilWriteMask, 0xFFFFFFFFu}};
// The counterpart of block 50 that writes 1. Used in turn they carve a mask: drawing an area with
// this block and then a part of it with block 50 leaves 1 in the remainder.
constexpr RenderStatePair kBlock51States[] = {{ERenderState_StencilEnable, kOn},
                                              {ERenderState_StencilFunc, ECompareFunc_Always},
                                              {ERenderState_StencilPass, EStencilOp_Replace},
                                              {ERenderState_StencilZFail, EStencilOp_Keep},
                                              {ERenderState_StencilFail, EStencilOp_Keep},
                                              {ERenderState_StencilRef, 1u},
                                              {ERenderState_StencilMask, 0xFFFFFFFFu},
                                              {ERenderState_StencilWriteMask, 0xFFFFFFFFu}};
// The opposite choice to block 40: 1 > stencil is true just for 0, so this writes the channel of
// mask 8 where no mark was made. Between them the two blocks cover each pixel once, whatever its
// stencil value. Keep throughout leaves the marks for later passes.
constexpr RenderStatePair kBlock52States[] = {{ERenderState_FogEnable, kOff},
                                              {ERenderState_ColourWriteEnable, 8u},
                                              {ERenderState_AlphaBlendEnable, kOff},
                                              {ERenderState_AlphaTestEnable, kOff},
                                              {ERenderState_StencilEnable, kOn},
                                              {ERenderState_StencilFunc, ECompareFunc_Greater},
                                              {ERenderState_StencilPass, EStencilOp_Keep},
                                              {ERenderState_StencilZFail, EStencilOp_Keep},
                                              {ERenderState_StencilFail, EStencilOp_Keep},
                                              {ERenderState_StencilRef, 1u},
                                              {ERenderState_StencilMask, 0xFFFFFFFFu},
                                              {ERenderState_StencilWriteMask, 0xFFFFFFFFu}};
// Opens every channel, which is needed after blocks that narrow the mask, such as 39 with 0 or 40
// with 8; otherwise later colour output would stay masked.
constexpr RenderStatePair kBlock53States[] = {{ERenderState_ColourWriteEnable, 0xFFFFFFFFu}};
// Draws both sides, for surfaces without thickness that would vanish when seen from behind.
constexpr RenderStatePair kBlock55States[] = {{ERenderState_CullMode, ECullMode_None}};
// Adds light to the target: a source of 0.4 at alpha 0.5 adds 0.2, so 0.3 becomes 0.5. It chooses
// how to blend but does not switch blending on, so it has no visible effect unless that is
// requested too.
constexpr RenderStatePair kBlock56States[] = {{ERenderState_BlendOp, EBlendOp_Add},
                                              {ERenderState_SrcBlend, EBlend_SrcAlpha},
                                              {ERenderState_DestBlend, EBlend_One}};
// Switches blending and the alpha test off but leaves factors, comparison and reference alone, so
// a later request for either switch finds them as they were.
constexpr RenderStatePair kBlock57States[] = {{ERenderState_AlphaBlendEnable, kOff},
                                              {ERenderState_AlphaTestEnable, kOff}};
// The factors of block 56 with the operation turned round to target minus source: 0.5 less 0.4 at
// alpha 0.5 gives 0.3, so it darkens where block 56 brightens. As there, blending has to be
// switched on separately.
constexpr RenderStatePair kBlock58States[] = {{ERenderState_BlendOp, EBlendOp_RevSubtract},
                                              {ERenderState_SrcBlend, EBlend_SrcAlpha},
                                              {ERenderState_DestBlend, EBlend_One}};
// Clamps along U alone, so a texture can still repeat along V, as a long strip needs.
constexpr SamplerStatePair kBlock59Samplers[] = {{ESamplerState_AddressU, ETextureAddress_Clamp}};
// Clamps the two remaining axes. Together with block 59 it makes the same three requests as block
// 29's samplers.
constexpr SamplerStatePair kBlock60Samplers[] = {{ESamplerState_AddressV, ETextureAddress_Clamp},
                                                 {ESamplerState_AddressW, ETextureAddress_Clamp}};
// For surfaces that should be hidden by nearer geometry but must not hide anything drawn after
// them.
constexpr RenderStatePair kBlock61States[] = {{ERenderState_ZWriteEnable, kOff}};
// Draws regardless of stored depth. Depth writes are not switched off here, so while they are on,
// a farther pixel replaces a nearer stored depth; add block 61 or 63 where the depth buffer must
// survive.
constexpr RenderStatePair kBlock62States[] = {{ERenderState_ZFunc, ECompareFunc_Always}};
// The same request as block 61 under a second number. RenderFlags.h has two bits for depth writes
// off, so the numbers stay apart and each needs its entry.
constexpr RenderStatePair kBlock63States[] = {{ERenderState_ZWriteEnable, kOff}};
// A hard cutout: alpha 129 and up is drawn solid, 128 and below is dropped. With no blending the
// result does not depend on back-to-front order, so such surfaces need no sorting, given depth
// testing and writing.
constexpr RenderStatePair kBlock66States[] = {{ERenderState_AlphaBlendEnable, kOff},
                                              {ERenderState_AlphaTestEnable, kOn},
                                              {ERenderState_AlphaRef, 128u},
                                              {ERenderState_AlphaFunc, ECompareFunc_Greater}};
// Turns multisampling off for the draws that use it, even when the back buffer is multisampled.
constexpr RenderStatePair kBlock74States[] = {{ERenderState_MultisampleAntialias, kOff}};
// Repeats block 74, as block 63 repeats 61: RenderFlags.h also has two bits for multisampling off.
// Editing one of the pair leaves the other as it is.
constexpr RenderStatePair kBlock75States[] = {{ERenderState_MultisampleAntialias, kOff}};
// Adds the source at full strength to the target, with no scaling by alpha, so 0.3 and 0.4 give
// 0.7. Mask 15 opens bits 0 to 3, that is, the channels of masks 7 and 8 together. Depth is
// neither tested nor written. Fog is not named, unlike in block 77.
constexpr RenderStatePair kBlock76States[] = {
    {ERenderState_AlphaTestEnable, kOff}, {ERenderState_AlphaBlendEnable, kOn}, {ERenderState_ColourWriteEnable, 15u},
    {ERenderState_SrcBlend, EBlend_One},  {ERenderState_DestBlend, EBlend_One}, {ERenderState_ZEnable, kOff}};
// Multiplies the target by the source: source * target + target * 0, so 0.5 over 0.8 gives 0.4.
// White leaves the target unchanged and black clears it. Fog must be off, because mixing a fog
// colour into the source would change the factor.
constexpr RenderStatePair kBlock77States[] = {
    {ERenderState_AlphaTestEnable, kOff},  {ERenderState_AlphaBlendEnable, kOn},
    {ERenderState_ColourWriteEnable, 15u}, {ERenderState_SrcBlend, EBlend_DestColour},
    {ERenderState_DestBlend, EBlend_Zero}, {ERenderState_FogEnable, kOff},
    {ERenderState_ZEnable, kOff}};

// The position in this array is the block number, and the number in each comment is kept by hand.
// A number without states needs its empty entry: leaving one out, such as 3, would shift every
// later block down by one without a compile error, because the missing tail is filled with empty
// entries. In each entry the render states come first and the sampler states second, which is why
// 59 and 60 start with an empty list.
const StateBlockData kBlocks[kStateBlockCount] = {
    /*  0 */ {},
    /*  1 */ {kBlock1States, {}},
    /*  2 */ {kBlock2States, {}},
    /*  3 */ {},
    /*  4 */ {kBlock4States, {}},
    /*  5 */ {kBlock5States, kBlock5Samplers},
    /*  6 */ {kBlock6States, kBlock6Samplers},
    /*  7 */ {kBlock7States, kBlock7Samplers},
    /*  8 */ {kBlock8States, kBlock8Samplers},
    /*  9 */ {kBlock9States, {}},
    /* 10 */ {kBlock10States, {}},
    /* 11 */ {kBlock11States, {}},
    /* 12 */ {kBlock12States, {}},
    /* 13 */ {kBlock13States, {}},
    /* 14 */ {},
    /* 15 */ {kBlock15States, kBlock15Samplers},
    /* 16 */ {kBlock16States, {}},
    /* 17 */ {kBlock17States, {}},
    /* 18 */ {kBlock18States, {}},
    /* 19 */ {kBlock19States, {}},
    /* 20 */ {kBlock20States, {}},
    /* 21 */ {kBlock21States, {}},
    /* 22 */ {kBlock22States, {}},
    /* 23 */ {kBlock23States, {}},
    /* 24 */ {kBlock24States, {}},
    /* 25 */ {kBlock25States, {}},
    /* 26 */ {kBlock26States, {}},
    /* 27 */ {kBlock27States, {}},
    /* 28 */ {kBlock28States, {}},
    /* 29 */ {kBlock29States, kBlock29Samplers},
    /* 30 */ {kBlock30States, {}},
    /* 31 */ {kBlock31States, {}},
    /* 32 */ {kBlock32States, {}},
    /* 33 */ {kBlock33States, {}},
    /* 34 */ {kBlock34States, {}},
    /* 35 */ {kBlock35States, {}},
    /* 36 */ {kBlock36States, {}},
    /* 37 */ {kBlock37States, {}},
    /* 38 */ {},
    /* 39 */ {kBlock39States, {}},
    /* 40 */ {kBlock40States, {}},
    /* 41 */ {kBlock41States, {}},
    /* 42 */ {kBlock42States, {}},
    /* 43 */ {},
    /* 44 */ {},
    /* 45 */ {},
    /* 46 */ {},
    /* 47 */ {kBlock47States, {}},
    /* 48 */ {kBlock48States, kBlock48Samplers},
    /* 49 */ {kBlock49States, {}},
    /* 50 */ {kBlock50States, {}},
    /* 51 */ {kBlock51States, {}},
    /* 52 */ {kBlock52States, {}},
    /* 53 */ {kBlock53States, {}},
    /* 54 */ {},
    /* 55 */ {kBlock55States, {}},
    /* 56 */ {kBlock56States, {}},
    /* 57 */ {kBlock57States, {}},
    /* 58 */ {kBlock58States, {}},
    /* 59 */ {{}, kBlock59Samplers},
    /* 60 */ {{}, kBlock60Samplers},
    /* 61 */ {kBlock61States, {}},
    /* 62 */ {kBlock62States, {}},
    /* 63 */ {kBlock63States, {}},
    /* 64 */ {},
    /* 65 */ {},
    /* 66 */ {kBlock66States, {}},
    /* 67 */ {},
    /* 68 */ {},
    /* 69 */ {},
    /* 70 */ {},
    /* 71 */ {},
    /* 72 */ {},
    /* 73 */ {},
    /* 74 */ {kBlock74States, {}},
    /* 75 */ {kBlock75States, {}},
    /* 76 */ {kBlock76States, {}},
    /* 77 */ {kBlock77States, {}},
};

// The answer for numbers outside the table. It has static lifetime because GetStateBlockData
// returns a reference to it.
const StateBlockData kEmptyBlock{};
} // namespace

// Looks a block up by number and returns a reference into constant static data, so the caller owns
// nothing and has nothing to free. Any number is accepted: one past the end gives the empty block,
// which a caller cannot tell by its contents from an unused number such as 14.
const StateBlockData& GetStateBlockData(uint32_t block)
{
    // The index is unsigned, so a negative number converted by the caller becomes a huge one and
    // fails this same comparison; no separate lower check is needed.
    return block < kStateBlockCount ? kBlocks[block] : kEmptyBlock;
}
