/*
 * Checks how the process-wide render queue fills its table of effect slots from an archive of
 * effects. PutArchive writes the archive into the test's file system, Create or LoadEffects reads
 * it into the resource registry, and the queue then keeps one instance per loaded simple effect,
 * which the tests compare with the registry's effect for the same key. Queue, registry and device
 * outlive a single test, so the fixture brings the device up and takes queue and device down
 * around each one. The archive must be in place before the queue loads.
 */
#include "render/queue/RenderQueue.h"

#include "core/files/ChunkArchiveWriter.h"
#include "render/effects/Effect.h"
#include "render/effects/EffectArchive.h"
#include "render/effects/EffectInstance.h"
#include "render/effects/ParticleShaderInstance.h"
#include "render/effects/PostProcessEffectInstance.h"
#include "render/device/RenderDevice.h"
#include "render/effects/ResourceRegistry.h"
#include "render/effects/SpriteEffectInstance.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/NullGraphicsFixture.h"
#include "tests/render/effects/EffectTestPayloads.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace
{
/// The effect archive on the null backend's render device, loaded into the process's registry by
/// the process's queue.
class RenderQueueEffectsTest : public NullGraphicsFixture
{
protected:
    void SetUp() override
    {
        NullGraphicsFixture::SetUp();
        ASSERT_TRUE(m_files.IsReady());
        // No real window exists here; the made-up handle is passed because Initialise asks for
        // one. The device can be created only after this call.
        ASSERT_EQ(GetRenderDevice().Initialise(reinterpret_cast<WindowHandle>(uintptr_t(0x1234))), kDeviceOk);
        ASSERT_EQ(GetRenderDevice().CreateDevice(0, 0, true), kDeviceOk);
    }
    void TearDown() override
    {
        // The queue goes before the device it was created on. One test has already destroyed it by
        // this point, so a second Destroy must also return 0.
        EXPECT_EQ(RenderQueue::Instance().Destroy(), 0);
        GetRenderDevice().Shutdown();
    }

    /// An archive holding a plain effect of each type.
    void PutArchive(std::initializer_list<EEffectType> types)
    {
        // One payload with a single technique serves each type; the entries differ only in their
        // keys.
        const std::vector<uint8_t> payload = EffectTestPayloads::TechniquePayload({{"t_2x"}});
        ChunkArchiveWriter writer(EChunkLayout_Streamed);
        for (EEffectType type : types)
        {
            // The key stored here is the one Loaded looks up later, so both must be built by
            // PlainEffectKey.
            const std::vector<uint8_t> entry =
                EffectArchiveFormat::BuildEntry(PlainEffectKey(type), payload.data(), uint32_t(payload.size()));
            // A failed assertion leaves only this function, not the test that called it; the test
            // is still marked as failed.
            ASSERT_TRUE(writer.AddEntry(EffectArchiveFormat::kTag, EffectArchiveFormat::kWrittenVersion, entry.data(),
                                        uint32_t(entry.size()), "effect"));
        }
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(writer.Write(bytes, error)) << error;
        // The queue reads its effects from this path. Putting a second archive here replaces the
        // first, which the reload test relies on.
        m_files.Put("GPUPrograms/AllShaders.chunk", bytes);
    }

    // Null when the registry holds no effect under the key.
    static Effect* Loaded(EEffectType type) { return ResourceRegistry::Get().FindEffect(PlainEffectKey(type)); }

    // Built with the fixture object, so the file system is already there when SetUp runs.
    FileSystemTestScope m_files{EPlatformBackend_Null};
};

TEST_F(RenderQueueEffectsTest, CreateFillsTheSlotsOfTheLoadedSimpleEffectsWithTheirInstanceClasses)
{
    // The uber effect is put into the archive on purpose: its empty slot below then cannot be
    // explained by a missing effect.
    PutArchive({EEffectType_Sprite, EEffectType_Particle, EEffectType_PostProcessColourThres, EEffectType_Uber});
    RenderQueue& queue = RenderQueue::Instance();
    ASSERT_EQ(queue.Create(), 0);

    // The cast gives null both for an empty slot and for an instance of another class, so one
    // check covers the two.
    EXPECT_NE(dynamic_cast<SpriteEffectInstance*>(queue.GetEffectSlot(EEffectType_Sprite)), nullptr);
    EXPECT_NE(dynamic_cast<ParticleShaderInstance*>(queue.GetEffectSlot(EEffectType_Particle)), nullptr);
    EXPECT_NE(dynamic_cast<PostProcessEffectInstance*>(queue.GetEffectSlot(EEffectType_PostProcessColourThres)),
              nullptr);
    EXPECT_EQ(queue.GetEffectSlot(EEffectType_Sprite)->GetEffect(), Loaded(EEffectType_Sprite));
    EXPECT_EQ(queue.GetEffectSlot(EEffectType_Particle)->GetEffect(), Loaded(EEffectType_Particle));
    // Missing effects leave their slots empty; the uber effect never has a slot.
    for (EEffectType type : {EEffectType_LineParticle, EEffectType_OverheadMap, EEffectType_PostProcessSingleTransform,
                             EEffectType_PostProcess4xTransform, EEffectType_Uber, EEffectType_Shadow})
        EXPECT_EQ(queue.GetEffectSlot(type), nullptr) << "type " << type;
    ASSERT_NE(queue.GetDrawList(), nullptr);
    EXPECT_EQ(queue.GetDrawList()->GetCount(), 0u);
}

TEST_F(RenderQueueEffectsTest, AReloadReattachesTheSameInstancesAndFillsSlotsThatWereEmpty)
{
    PutArchive({EEffectType_Sprite});
    RenderQueue& queue = RenderQueue::Instance();
    ASSERT_EQ(queue.Create(), 0);
    // Kept so that the address can be compared after the reload.
    EffectInstance* const sprite = queue.GetEffectSlot(EEffectType_Sprite);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(queue.GetEffectSlot(EEffectType_OverheadMap), nullptr);

    // The old effects leave the registry first, then the new archive is stored and loaded. In
    // between, the sprite instance lives on while the effect it was attached to is gone.
    ResourceRegistry::Get().UnloadEffects();
    PutArchive({EEffectType_Sprite, EEffectType_OverheadMap});
    EXPECT_EQ(queue.LoadEffects(false), 0);
    // The instance is the same object, so pointers to it stay good across a reload; only the
    // effect behind it is exchanged.
    EXPECT_EQ(queue.GetEffectSlot(EEffectType_Sprite), sprite);
    EXPECT_EQ(sprite->GetEffect(), Loaded(EEffectType_Sprite));
    // This effect was missing from the first archive, so its slot was empty until the reload made
    // an instance for it.
    ASSERT_NE(queue.GetEffectSlot(EEffectType_OverheadMap), nullptr);
    EXPECT_EQ(queue.GetEffectSlot(EEffectType_OverheadMap)->GetEffect(), Loaded(EEffectType_OverheadMap));
}

TEST_F(RenderQueueEffectsTest, DestroyEmptiesTheSlotsAndUnloadsTheEffects)
{
    PutArchive({EEffectType_Sprite, EEffectType_PostProcessSingleTransform});
    RenderQueue& queue = RenderQueue::Instance();
    ASSERT_EQ(queue.Create(), 0);
    EXPECT_EQ(queue.Destroy(), 0);
    EXPECT_EQ(queue.GetEffectSlot(EEffectType_Sprite), nullptr);
    EXPECT_EQ(queue.GetEffectSlot(EEffectType_PostProcessSingleTransform), nullptr);
    // Destroy reaches beyond the queue's own slots: the registry no longer has the effect either.
    EXPECT_EQ(Loaded(EEffectType_Sprite), nullptr);
    EXPECT_EQ(queue.GetDrawList(), nullptr);
}
}
