/*
 * Builds small draw lists by hand, runs them through one EffectExecutor and compares the device
 * calls in the recording log with the expected order. Entries come in two sorts: sprite draws,
 * which use the effect in the render queue's sprite slot, and uber draws, whose variant is looked
 * up in the resource registry by the effect key of a material pass block. The fixture tags each
 * geometry record through its base vertex, so a logged draw can be traced back to its entry. The
 * queue, the registry and the uber executor's bound effect and counters are shared by the whole
 * process, so set-up resets them and tear-down takes the test's effects out again.
 */
#include "tests/render/effects/binders/BinderTestsFixture.h"

#include "render/queue/DrawList.h"
#include "render/effects/EffectExecutor.h"
#include "render/effects/GeometryRecord.h"
#include "render/effects/MaterialParameterSet.h"
#include "render/effects/NameId.h"
#include "render/effects/ParameterSet.h"
#include "render/core/RenderHandleTables.h"
#include "render/queue/RenderQueue.h"
#include "render/effects/ResourceRegistry.h"
#include "render/effects/SpriteEffectInstance.h"
#include "render/effects/UberExecutor.h"
#include "render/device/Texture.h"
#include "platform/null/NullGraphicsObject.h"

#include <string>
#include <vector>

namespace
{
/// Key of the uber variants the tests register (a mask no data forms).
constexpr uint32_t kVariantMask = 0x1F234;
constexpr uint32_t kOtherVariantMask = 0x1F235;

class ExecutorTest : public EffectTest
{
protected:
    // The current effect, the uber executor's bound effect and its counters outlive a single test.
    // Without this reset a test could start with a variant already bound, and exact counts such as
    // one missing effect or one effect change would depend on which test ran before.
    ExecutorTest()
    {
        EffectInstance::ClearCurrent();
        UberExecutor::ForgetBoundEffect();
        UberExecutor::ResetCounters();
        RenderQueue::Instance().SetCurrentPass(ERenderPassId_Main);
    }
    // The body runs before the members are destroyed, so the queue and the registry let go of the
    // effects while m_sprite and m_registered still own them. Leaving an effect registered would
    // keep a dangling pointer in the registry for the next test.
    ~ExecutorTest() override
    {
        RenderQueue::Instance().SetEffectSlot(EEffectType_Sprite, nullptr);
        for (const std::unique_ptr<Effect>& effect : m_registered)
            ResourceRegistry::Get().Remove(effect->GetKeyLow(), effect->GetKeyHigh());
        RenderQueue::Instance().SetCurrentPass(ERenderPassId_Unchanged);
    }

    /// A sprite effect in the sprite slot.
    Effect& InstallSprite()
    {
        // The instance is attached to this effect by raw pointer, so m_sprite has to keep the
        // effect alive until the slot is emptied.
        m_sprite = MakeEffect({{"g_fAlpha", ETestParameter_Float}}, PlainEffectKey(EEffectType_Sprite));
        auto* const instance = new SpriteEffectInstance();
        instance->Attach(m_sprite.get(), false);
        RenderQueue::Instance().SetEffectSlot(EEffectType_Sprite, instance);
        // Drops the calls recorded while the effect was made and attached, so that a test sees
        // only what ExecuteRange causes.
        Log().Clear();
        return *m_sprite;
    }

    /// An uber effect variant registered under (mask, 8).
    Effect& RegisterVariant(uint32_t mask)
    {
        m_registered.push_back(MakeEffect({{"g_ObjectToWorld", ETestParameter_Matrix},
                                           {"g_fFadeEnvWithShadow", ETestParameter_Float},
                                           {"g_samDiffuse", ETestParameter_Texture}},
                                          EffectKey(mask, EEffectType_Uber)));
        // The registry is handed a raw pointer while m_registered keeps ownership. A second
        // variant with the same mask would have the same key, so each test registers a mask once.
        EXPECT_TRUE(ResourceRegistry::Get().Insert(EResourceCategory_Effect, m_registered.back().get()));
        return *m_registered.back();
    }

    /// A geometry record drawn with DrawPrimitive; its start vertex tags the draw in the log.
    GeometryRecord& Geometry(int32_t tag, uint8_t drawKind = EGeometryDrawKind_FromBuffer)
    {
        // The arena hands out raw memory and no constructor runs, hence the assignment from an
        // empty record before single fields are set. Nothing frees the record here; the entry
        // merely points to it.
        auto* const geometry = static_cast<GeometryRecord*>(FrameArena::Instance().Allocate(sizeof(GeometryRecord), 4));
        *geometry = {};
        geometry->m_primitiveType = EPrimitiveType_TriangleList;
        geometry->m_baseVertex = tag;
        geometry->m_primitiveCount = 1;
        geometry->m_drawKind = drawKind;
        geometry->m_vertexBuffer = kNoHandle;
        geometry->m_indexBuffer = kNoHandle;
        return *geometry;
    }

    /// A sprite entry drawing with `material` (none: null).
    DrawListEntry SpriteEntry(int32_t tag, const RenderMaterial* material = nullptr, bool drawOnce = false)
    {
        // The packet is allocated with the substance component alone, because that is where the
        // material pointer of a sprite is stored. The pointer is kept as given, so a test's
        // material must outlive its entries.
        RenderPacket& packet = Packet(PacketComponentBit(EPacketComponent_Substance));
        packet.m_effectType = EEffectType_Sprite;
        packet.m_flags = drawOnce ? RenderPacket::kDrawOnceFlag : 0;
        packet.Get<EPacketComponent_Substance>()->m_material = material;
        return DrawListEntry::MakeDraw(&packet, &Geometry(tag), 0, nullptr);
    }

    /// A per-entry draw of the material set.
    DrawListEntry UberEntry(int32_t tag, const MaterialParameterSet& material, uint32_t passIndex = 0,
                            bool drawOnce = false, RenderPacket* packet = nullptr)
    {
        // A caller passes its own packet when the draw needs parameters, or when two entries are
        // to share one packet. Otherwise each entry gets a fresh one.
        if (packet == nullptr)
            packet = AllocParameterPacket();
        // These fields are overwritten even on a packet the caller supplied, so entries sharing a
        // packet also share the pass index and the draw-once flag of the last call.
        packet->m_effectType = EEffectType_Uber;
        packet->m_passIndex = passIndex;
        packet->m_flags = drawOnce ? RenderPacket::kDrawOnceFlag : 0;
        return DrawListEntry::MakeDraw(packet, &Geometry(tag), 0, &material);
    }

    /// The effect and draw calls in order, as "BeginEffect", "Draw 3" ...
    std::vector<std::string> Sequence()
    {
        std::vector<std::string> sequence;
        for (const RecordedCall& call : Log().GetCalls())
        {
            // Calls outside these cases, such as parameter uploads and indexed draws, are left
            // out, so a sequence shows only the nesting of effect, pass and plain draws.
            switch (call.m_call)
            {
            case EGraphicsCall_BeginEffect:
            case EGraphicsCall_BeginPass:
            case EGraphicsCall_CommitChanges:
            case EGraphicsCall_EndPass:
            case EGraphicsCall_EndEffect:
                sequence.emplace_back(RecordingCallLog::GetCallName(call.m_call));
                break;
            case EGraphicsCall_DrawPrimitive:
                // Word 1 of DrawPrimitive is the start vertex, which Geometry filled with the tag:
                // SpriteEntry(3) shows up as "Draw 3".
                sequence.push_back("Draw " + std::to_string(call.Word(1)));
                break;
            default:
                break;
            }
        }
        return sequence;
    }

    // Takes the list by non-const reference because the executor rewrites draw-once entries in
    // place; running the same vector again therefore tests the rewritten list. The end pointer is
    // one past the last entry.
    void Execute(std::vector<DrawListEntry>& entries)
    {
        m_executor.ExecuteRange(entries.data(), entries.data() + entries.size());
    }

    // One executor serves all runs of a test, and its command key can still be read after a range
    // has ended.
    EffectExecutor m_executor;
    std::unique_ptr<Effect> m_sprite;
    std::vector<std::unique_ptr<Effect>> m_registered;
};

/// A material parameter set of one variant whose passes draw with the given keys.
struct TestMaterial
{
    // Keys fill the blocks from pass 0 upwards, and passes without a key keep the default one. At
    // most kPassCount keys may be given, as the loop writes straight into the fixed array. The set
    // points into m_blocks of this same object, so a copied or moved TestMaterial would still
    // refer to the old object's blocks.
    explicit TestMaterial(std::initializer_list<EffectKey> passKeys) : m_set(0x0005u | (0x0123u << 16), 0)
    {
        uint32_t pass = 0;
        for (const EffectKey key : passKeys)
            m_blocks[pass++].m_effectKey = key;
        m_set.m_variantCount = 1;
        m_set.m_passBlocks = m_blocks;
    }

    MaterialPassBlock m_blocks[MaterialParameterSet::kPassCount];
    MaterialParameterSet m_set;
};

// Begin and end enclose the run as a whole, while CommitChanges comes before each draw so that the
// values of that entry reach the device.
TEST_F(ExecutorTest, ARunBeginsOnceAndCommitsAndDrawsEachEntry)
{
    InstallSprite();
    std::vector<DrawListEntry> entries = {SpriteEntry(1), SpriteEntry(2)};
    Execute(entries);
    EXPECT_EQ(Sequence(), (std::vector<std::string>{"BeginEffect", "BeginPass", "CommitChanges", "Draw 1",
                                                    "CommitChanges", "Draw 2", "EndPass", "EndEffect"}));
    const std::vector<RecordedCall> begins = Log().Filter(EGraphicsCall_BeginEffect);
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_EQ(begins[0].Word(0), uint32_t(EEffectBegin_DoNotSaveState));
    EXPECT_EQ(Log().Filter(EGraphicsCall_BeginPass)[0].Word(0), 0u);
}

// Three adjacent draw-once entries collapse into one marker in the slot of the first. Its count of
// 3 includes that slot, so the walk goes from index 0 to index 3. The second entry is left as it
// was, since the skip jumps over it. The second run then draws tag 4 alone.
TEST_F(ExecutorTest, DrawOnceEntriesBecomeASkipMarkerAfterTheirFirstDrawing)
{
    InstallSprite();
    std::vector<DrawListEntry> entries = {SpriteEntry(1, nullptr, true), SpriteEntry(2, nullptr, true),
                                          SpriteEntry(3, nullptr, true), SpriteEntry(4)};
    Execute(entries);
    ASSERT_TRUE(entries[0].IsControl());
    EXPECT_EQ(entries[0].GetControlKind(), uint32_t(EDrawControlKind_Skip));
    EXPECT_EQ(entries[0].GetControlSkipCount(), 3u);
    EXPECT_FALSE(entries[1].IsMarker());

    Log().Clear();
    Execute(entries);
    EXPECT_EQ(Sequence(), (std::vector<std::string>{"BeginEffect", "BeginPass", "CommitChanges", "Draw 4", "EndPass",
                                                    "EndEffect"}));
}

// No ordinary entry follows the draw-once entries here, so the marker has to be written when the
// range itself ends. It starts at index 1 with a count of 2 and leaves the normal entry before it
// alone.
TEST_F(ExecutorTest, ADrawOnceRunAtTheEndOfARangeIsClosedWithTheRun)
{
    InstallSprite();
    std::vector<DrawListEntry> entries = {SpriteEntry(1), SpriteEntry(2, nullptr, true), SpriteEntry(3, nullptr, true)};
    Execute(entries);
    EXPECT_FALSE(entries[0].IsMarker());
    ASSERT_TRUE(entries[1].IsControl());
    EXPECT_EQ(entries[1].GetControlSkipCount(), 2u);
}

// The same three entries run under two passes. Reduced light lets through bin 10 only, which is
// tag 2; the main pass takes bins 12 and 10. Bin 101 is drawn in neither. None of the entries is
// draw-once, so the first run leaves the list unchanged for the second.
TEST_F(ExecutorTest, TheMaterialPassFilterDecidesWhichSpritesDraw)
{
    InstallSprite();
    RenderMaterial trees;
    trees.m_renderBin = 12;
    RenderMaterial bin10;
    bin10.m_renderBin = 10;
    RenderMaterial beyond;
    beyond.m_renderBin = 101;
    std::vector<DrawListEntry> entries = {SpriteEntry(1, &trees), SpriteEntry(2, &bin10), SpriteEntry(3, &beyond)};
    RenderQueue::Instance().SetCurrentPass(ERenderPassId_ReducedLight);
    Execute(entries);
    EXPECT_EQ(Log().Count(EGraphicsCall_DrawPrimitive), 1u);
    EXPECT_EQ(Log().Filter(EGraphicsCall_DrawPrimitive)[0].Word(1), 2u);

    Log().Clear();
    RenderQueue::Instance().SetCurrentPass(ERenderPassId_Main);
    Execute(entries);
    EXPECT_EQ(Log().Count(EGraphicsCall_DrawPrimitive), 2u) << "trees and bin 10 in the main pass";
}

TEST_F(ExecutorTest, MarkersAndEmptySlotsAreWalkedOver)
{
    InstallSprite();
    RenderCommand command{0, 0};
    RenderPacket& map = Packet(0);
    map.m_effectType = EEffectType_OverheadMap;   // no overhead-map effect loaded
    // The walk passes the no-operation, takes 0x1234 from the command as its key, and drops the
    // overhead-map draw because no effect is loaded for it. The skip of 2 at index 3 leads to
    // index 5, past tag 5, so just tag 6 is drawn.
    std::vector<DrawListEntry> entries = {
        DrawListEntry::MakeControl(EDrawControlKind_NoOperation, 0, 0),
        DrawListEntry::MakeCommand(&command, 0x1234),
        DrawListEntry::MakeDraw(&map, &Geometry(9), 0, nullptr),
        DrawListEntry::MakeControl(EDrawControlKind_Skip, 2, 0),
        SpriteEntry(5),
        SpriteEntry(6),
    };
    Execute(entries);
    EXPECT_EQ(m_executor.GetCommandKey(), 0x1234u);
    EXPECT_EQ(Sequence(), (std::vector<std::string>{"BeginEffect", "BeginPass", "CommitChanges", "Draw 6", "EndPass",
                                                    "EndEffect"}));
}

// Both entries resolve to the same effect key, so the second reuses the open effect and pass and
// adds only a commit and a draw.
TEST_F(ExecutorTest, ConsecutivePerEntryDrawsOfOneVariantShareOneBegin)
{
    RegisterVariant(kVariantMask);
    TestMaterial material({EffectKey(kVariantMask, EEffectType_Uber)});
    std::vector<DrawListEntry> entries = {UberEntry(1, material.m_set), UberEntry(2, material.m_set)};
    Execute(entries);
    EXPECT_EQ(Sequence(), (std::vector<std::string>{"BeginEffect", "BeginPass", "CommitChanges", "Draw 1",
                                                    "CommitChanges", "Draw 2", "EndPass", "EndEffect"}));
    EXPECT_EQ(UberExecutor::GetCurrentEffect(), nullptr) << "the range ends the effect";
}

// Only one effect is open at a time: the first variant gets its EndPass and EndEffect before the
// second begins, and the second is closed in the same way before the sprite run starts.
TEST_F(ExecutorTest, AnotherVariantOrASpriteRunEndsTheCurrentUberEffect)
{
    InstallSprite();
    RegisterVariant(kVariantMask);
    RegisterVariant(kOtherVariantMask);
    TestMaterial first({EffectKey(kVariantMask, EEffectType_Uber)});
    TestMaterial second({EffectKey(kOtherVariantMask, EEffectType_Uber)});
    std::vector<DrawListEntry> entries = {UberEntry(1, first.m_set), UberEntry(2, second.m_set), SpriteEntry(3)};
    Execute(entries);
    EXPECT_EQ(Sequence(), (std::vector<std::string>{"BeginEffect", "BeginPass", "CommitChanges", "Draw 1", "EndPass",
                                                    "EndEffect", "BeginEffect", "BeginPass", "CommitChanges", "Draw 2",
                                                    "EndPass", "EndEffect", "BeginEffect", "BeginPass",
                                                    "CommitChanges", "Draw 3", "EndPass", "EndEffect"}));
}

// No variant is registered under this key, so the lookup fails before an effect is begun. The log
// stays empty and the counter is the only trace of the dropped draw.
TEST_F(ExecutorTest, AMissingVariantDropsTheDrawAndIsCounted)
{
    TestMaterial material({EffectKey(0x7777, EEffectType_Uber)});
    std::vector<DrawListEntry> entries = {UberEntry(1, material.m_set)};
    Execute(entries);
    EXPECT_TRUE(Sequence().empty());
    EXPECT_EQ(UberExecutor::GetCounters().m_missingEffects, 1u);
}

TEST_F(ExecutorTest, PassZeroEntriesUseRecordOneInTheReducedLightPassesUnlessDrawnOnce)
{
    Effect& mainVariant = RegisterVariant(kVariantMask);
    Effect& reducedVariant = RegisterVariant(kOtherVariantMask);
    // Block 0 names the main variant and block 1 the reduced one, so the effect that is begun
    // tells which block the executor read.
    TestMaterial material({EffectKey(kVariantMask, EEffectType_Uber), EffectKey(kOtherVariantMask, EEffectType_Uber)});
    std::vector<DrawListEntry> entries = {UberEntry(1, material.m_set, 0, true), UberEntry(2, material.m_set)};
    RenderQueue::Instance().SetCurrentPass(ERenderPassId_ReducedLight);
    Execute(entries);
    EXPECT_EQ(Log().Count(EGraphicsCall_DrawPrimitive), 1u);
    const std::vector<RecordedCall> begins = Log().Filter(EGraphicsCall_BeginEffect);
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_EQ(begins[0].m_object, GetNullObjectId(reducedVariant.GetDeviceEffect()));

    Log().Clear();
    RenderQueue::Instance().SetCurrentPass(ERenderPassId_Main);
    // Both entries draw now. Had the draw-once entry been drawn in the reduced-light run, it would
    // have become a skip marker and this count would be 1.
    Execute(entries);
    EXPECT_EQ(Log().Count(EGraphicsCall_DrawPrimitive), 2u);
    EXPECT_EQ(Log().Filter(EGraphicsCall_BeginEffect)[0].m_object, GetNullObjectId(mainVariant.GetDeviceEffect()));
}

TEST_F(ExecutorTest, BindUberEffectBindsTheRecordAndTheSetsByNameOnlyWhenTheyChange)
{
    Effect& variant = RegisterVariant(kVariantMask);
    TestMaterial material({EffectKey(kVariantMask, EEffectType_Uber)});
    // This value belongs to the material's pass block, while the matrix, the texture and the extra
    // float below travel in the packet's own set. The test thus covers both sources of parameters.
    material.m_blocks[0].m_parameters.Store(NameId("g_fFadeEnvWithShadow"), [] {
        ParameterValue value;
        value.m_type = EParameterValueType_Float;
        value.m_data.m_floats[0] = 1.0f;
        return value;
    }());
    RenderPacket* const packet = AllocParameterPacket();
    ParameterSet* const set = packet->Get<EPacketComponent_ParameterBlock>()->NewSet();
    const Matrix44 placement = Distinct(1.0f);
    set->AddMatrices(NameId("g_ObjectToWorld"), &placement, 1);
    set->AddTexture(NameId("g_samDiffuse"), 0xF0000000DEADull);   // registered nowhere
    // The variant has no parameter of this name, so the value is passed over without a device
    // call.
    set->AddFloat(NameId("g_fNotInTheEffect"), 3.0f);

    std::vector<DrawListEntry> entries = {UberEntry(1, material.m_set, 0, false, packet),
                                          UberEntry(2, material.m_set, 0, false, packet)};
    Execute(entries);
    EXPECT_EQ(ValuesSet(variant, "g_fFadeEnvWithShadow"), (std::vector<std::vector<double>>{{1.0}}));
    // The matrix is expected in transposed form, and a single time although two entries carry it.
    EXPECT_EQ(ValuesSet(variant, "g_ObjectToWorld"), (std::vector<std::vector<double>>{FirstRows(placement.Transposed())}));
    EXPECT_TRUE(TexturesSet(variant, "g_samDiffuse").empty()) << "an unknown texture key binds nothing";
    // Two uploads are the fade float and the matrix. The second entry has the same packet and
    // material, so it adds none; binding per entry would give 4.
    EXPECT_EQ(Log().Count(EGraphicsCall_SetEffectValue), 2u);
    EXPECT_EQ(UberExecutor::GetCounters().m_effectChanges, 1u);
}

// Unlike a registry key, a pool handle leads straight to the texture pool. The expected id is that
// of the device texture inside the pool's texture object.
TEST_F(ExecutorTest, ASamplerNamedByATexturePoolHandleBindsThatTexture)
{
    Effect& variant = RegisterVariant(kVariantMask);
    TestMaterial material({EffectKey(kVariantMask, EEffectType_Uber)});
    const PoolHandle texture = Pools().CreateTextureHandle(ImageTextureDesc(4, 4));
    ASSERT_NE(texture, kNoHandle);
    RenderPacket* const packet = AllocParameterPacket();
    packet->Get<EPacketComponent_ParameterBlock>()->NewSet()->AddTextureHandle(NameId("g_samDiffuse"),
                                                                                uint32_t(texture));
    std::vector<DrawListEntry> entries = {UberEntry(1, material.m_set, 0, false, packet)};
    Execute(entries);
    EXPECT_EQ(TexturesSet(variant, "g_samDiffuse"),
              std::vector<uint32_t>{GetNullObjectId(Pools().GetTexture(texture)->GetTexture())});
    Pools().DestroyTexture(texture);
}

TEST_F(ExecutorTest, DrawKindsPickTheirDrawCall)
{
    InstallSprite();
    std::vector<DrawListEntry> entries = {SpriteEntry(1), SpriteEntry(2)};
    // The entries are changed through their geometry records after they were made, which works
    // because an entry refers to its record and holds no copy.
    GeometryRecord& indexed = *entries[0].GetGeometry();
    indexed.m_drawKind = EGeometryDrawKind_IndexedFromBuffers;
    indexed.m_minIndex = 3;
    indexed.m_vertexCount = 4;
    indexed.m_startIndex = 6;
    entries[1].GetGeometry()->m_drawKind = 4;
    Execute(entries);
    const std::vector<RecordedCall> draws = Log().Filter(EGraphicsCall_DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    // The arguments are the primitive type, base vertex 1 from the tag, minimum index 3, vertex
    // count 4, start index 6 and primitive count 1. Sequence leaves indexed draws out, so the log
    // is read directly.
    EXPECT_EQ(draws[0].ToText(), "DrawIndexedPrimitive(4,1,3,4,6,1)=InvalidCall");
    EXPECT_EQ(Log().Count(EGraphicsCall_DrawPrimitive), 0u) << "draw kind 4 draws nothing";
}
} // namespace
