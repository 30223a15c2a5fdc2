/*
 * Drives the null graphics device through loss and reset, occlusion queries, and clears and copies
 * whose pixels can be read back. A test sets the scene through m_system, which loses the device or
 * queues answers for coming calls, then calls the device and checks the results, the counters of
 * m_null and the call log. Queued answers are used up one per call and come before the device's
 * own state. The picture tests read raw surface bytes through ReadWord.
 */
#include "tests/support/NullGraphicsFixture.h"

#include "platform/null/NullDeviceTexture.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
using NullGraphicsLoss = NullGraphicsFixture;
using NullGraphicsQueries = NullGraphicsFixture;
using NullGraphicsDevicePictures = NullGraphicsFixture;

// x and y count 4-byte pixels and pitch counts bytes, so pixel (1, 1) at pitch 8 starts at 1 * 8 +
// 1 * 4 = 12. Nothing checks the range, so the caller must stay within the span. memcpy puts no
// alignment demand on the bytes.
uint32_t ReadWord(std::span<const uint8_t> pixels, uint32_t pitch, uint32_t x, uint32_t y)
{
    uint32_t word = 0;
    std::memcpy(&word, pixels.data() + size_t(y) * pitch + size_t(x) * 4, 4);
    return word;
}
}

TEST_F(NullGraphicsLoss, ALossAnswersLostThenNotResetAndAResetBringsTheDeviceBack)
{
    // The 2 is the number of TestCooperativeLevel calls that answer DeviceLost before
    // DeviceNotReset. Present and the early Reset use up none of it: the polls around them still
    // give Lost, Lost, NotReset.
    m_system.LoseDevice(2);
    EXPECT_EQ(m_device->Present(), kDeviceLost);
    EXPECT_EQ(m_device->TestCooperativeLevel(), kDeviceLost);
    EXPECT_EQ(m_device->Reset(FullScreenParameters()), kDeviceLost);   // too early
    EXPECT_EQ(m_device->TestCooperativeLevel(), kDeviceLost);
    EXPECT_EQ(m_device->TestCooperativeLevel(), kDeviceNotReset);
    EXPECT_EQ(m_device->TestCooperativeLevel(), kDeviceNotReset);
    // Being ready for a reset is not enough: Present answers DeviceLost until Reset succeeds.
    EXPECT_EQ(m_device->Present(), kDeviceLost);
    EXPECT_EQ(m_device->Reset(FullScreenParameters()), kDeviceOk);
    EXPECT_EQ(m_device->TestCooperativeLevel(), kDeviceOk);
    EXPECT_EQ(m_device->Present(), kDeviceOk);
    // Refused calls are not counted: one of two resets and one of three presents went through.
    EXPECT_EQ(m_null->GetResetCount(), 1u);
    EXPECT_EQ(m_null->GetPresentCount(), 1u);
    // A failing result is logged as a suffix after the call, while a successful one has no suffix.
    EXPECT_EQ(Log().GetTexts(EGraphicsCall_TestCooperativeLevel),
              (std::vector<std::string>{"TestCooperativeLevel()=DeviceLost", "TestCooperativeLevel()=DeviceLost",
                                        "TestCooperativeLevel()=DeviceNotReset", "TestCooperativeLevel()=DeviceNotReset",
                                        "TestCooperativeLevel()"}));
}

TEST_F(NullGraphicsLoss, ScriptedAnswersComeFirstAndInOrder)
{
    // Answers are kept by kind of call: the one for Present does not disturb the one for
    // TestCooperativeLevel, and the two for Reset come out in the order they went in.
    m_system.QueueResult(EGraphicsCall_TestCooperativeLevel, kDeviceDriverInternalError);
    m_system.QueueResult(EGraphicsCall_Present, kDeviceLost);
    m_system.QueueResult(EGraphicsCall_Reset, kDeviceLost);
    m_system.QueueResult(EGraphicsCall_Reset, kDeviceNotAvailable);
    EXPECT_EQ(m_device->TestCooperativeLevel(), kDeviceDriverInternalError);
    EXPECT_EQ(m_device->TestCooperativeLevel(), kDeviceOk);
    // A scripted DeviceLost is just an answer and does not lose the device, so the next Present
    // succeeds.
    EXPECT_EQ(m_device->Present(), kDeviceLost);
    EXPECT_EQ(m_device->Present(), kDeviceOk);
    EXPECT_EQ(m_device->Reset(FullScreenParameters()), kDeviceLost);
    EXPECT_EQ(m_device->Reset(FullScreenParameters()), kDeviceNotAvailable);
    EXPECT_EQ(m_device->Reset(FullScreenParameters()), kDeviceOk);
    EXPECT_EQ(m_null->GetResetCount(), 1u);
}

TEST_F(NullGraphicsLoss, StrictResetWaitsForCallersToReleaseDefaultPoolObjects)
{
    // With this set, Reset answers InvalidCall while the test holds a default-pool buffer, the
    // back buffer or a query. The managed buffer does not block it.
    m_null->SetStrictReset(true);
    DeviceRef<DeviceVertexBuffer> managed;
    DeviceRef<DeviceVertexBuffer> ring;
    DeviceRef<DeviceSurface> backBuffer;
    DeviceRef<DeviceQuery> query;
    ASSERT_EQ(Factory().CreateVertexBuffer(256, 0, EPool_Managed, managed.Out()), kDeviceOk);
    ASSERT_EQ(Factory().CreateVertexBuffer(256, EUsage_Dynamic | EUsage_WriteOnly, EPool_Default, ring.Out()),
              kDeviceOk);
    ASSERT_EQ(m_device->GetBackBuffer(backBuffer.Out()), kDeviceOk);
    ASSERT_EQ(Factory().CreateOcclusionQuery(query.Out()), kDeviceOk);
    ASSERT_EQ(Draw().SetStreamSource(0, ring.Get(), 0, 32), kDeviceOk);

    // With 0 polls to wait for, Reset can be tried at once, and its answer tells of the held
    // objects, not of the loss.
    m_system.LoseDevice(0);
    EXPECT_EQ(m_device->Reset(FullScreenParameters()), kDeviceInvalidCall);
    // This Reset drops the test's own reference and is not the device's Reset. The references go
    // one at a time, so the later refusals show that the remaining objects still block.
    ring.Reset();   // still bound: the device's reference does not block
    EXPECT_EQ(m_device->Reset(FullScreenParameters()), kDeviceInvalidCall);
    backBuffer.Reset();
    EXPECT_EQ(m_device->Reset(FullScreenParameters()), kDeviceInvalidCall);
    query.Reset();
    EXPECT_EQ(m_device->Reset(FullScreenParameters()), kDeviceOk);   // managed buffers survive

    // The reset unbound the ring, which was then destroyed; the managed buffer lives on.
    EXPECT_EQ(m_null->GetNullDrawContext().GetStreamBuffer(0), nullptr);
    EXPECT_EQ(m_system.GetLiveObjectCount(), 3u);   // managed buffer, back buffer, depth buffer
}

TEST_F(NullGraphicsLoss, AResetRemakesTheBackBufferAtTheNewSizeAndForgetsBindings)
{
    DeviceRef<DeviceTexture> texture;
    ASSERT_EQ(Factory().CreateTexture(4, 4, 1, 0, EFormat_A8R8G8B8, EPool_Managed, texture.Out()), kDeviceOk);
    ASSERT_EQ(Draw().SetTexture(0, texture.Get()), kDeviceOk);
    ASSERT_EQ(Draw().SetRenderState(ERenderState_ZEnable, 1), kDeviceOk);

    PresentParameters parameters = FullScreenParameters();
    parameters.m_backBufferWidth = 800;
    parameters.m_backBufferHeight = 600;
    parameters.m_presentationInterval = EPresentInterval_Default;
    ASSERT_EQ(m_device->Reset(parameters), kDeviceOk);

    DeviceRef<DeviceSurface> backBuffer;
    ASSERT_EQ(m_device->GetBackBuffer(backBuffer.Out()), kDeviceOk);
    EXPECT_EQ(backBuffer->GetDesc().m_width, 800u);
    EXPECT_EQ(backBuffer->GetDesc().m_height, 600u);
    // The viewport follows the new size and covers the whole target.
    EXPECT_EQ(m_null->GetViewport(), (Viewport{0, 0, 800, 600, 0.0f, 1.0f}));
    // Reset drops the texture binding and puts ZEnable back to 0, so a caller has to set both
    // again.
    EXPECT_EQ(m_null->GetNullDrawContext().GetTexture(0), nullptr);
    EXPECT_EQ(m_null->GetNullDrawContext().GetRenderState(ERenderState_ZEnable), 0u);
    EXPECT_EQ(m_null->GetPresentParameters().m_presentationInterval, uint32_t(EPresentInterval_Default));
    EXPECT_EQ(Log().GetTexts(EGraphicsCall_Reset).back(), "Reset(800,600,21,0,0,0,0)");
}

TEST_F(NullGraphicsQueries, ScriptedCountsArriveAfterTheirNotReadyPolls)
{
    DeviceRef<DeviceQuery> query;
    ASSERT_EQ(Factory().CreateOcclusionQuery(query.Out()), kDeviceOk);
    // 7 is a marker: a poll that is not ready must leave samples alone, which is checked after the
    // two DeviceFalse answers.
    uint32_t samples = 7;
    EXPECT_EQ(query->GetData(samples), kDeviceInvalidCall);   // never issued

    // Count 1234 after 2 polls: two GetData calls answer DeviceFalse and the third delivers the
    // count.
    m_system.QueueOcclusionResult(1234, 2);
    ASSERT_EQ(query->Issue(EQueryIssue_Begin), kDeviceOk);
    ASSERT_EQ(query->Issue(EQueryIssue_End), kDeviceOk);
    EXPECT_EQ(query->GetData(samples), kDeviceFalse);
    EXPECT_EQ(query->GetData(samples), kDeviceFalse);
    EXPECT_EQ(samples, 7u);
    EXPECT_EQ(query->GetData(samples), kDeviceOk);
    EXPECT_EQ(samples, 1234u);

    // Unscripted: nothing counted, at once. A lost device loses the result.
    ASSERT_EQ(query->Issue(EQueryIssue_Begin), kDeviceOk);
    ASSERT_EQ(query->Issue(EQueryIssue_End), kDeviceOk);
    EXPECT_EQ(query->GetData(samples), kDeviceOk);
    EXPECT_EQ(samples, 0u);
    // The result was readable just before, yet after a loss the same query answers DeviceLost.
    m_system.LoseDevice(1);
    EXPECT_EQ(query->GetData(samples), kDeviceLost);
}

TEST_F(NullGraphicsQueries, QueriesCanBeMadeUnavailable)
{
    DeviceRef<DeviceQuery> query;
    m_system.GetConfig().m_occlusionQueries = false;
    EXPECT_EQ(Factory().CreateOcclusionQuery(query.Out()), kDeviceNotAvailable);
    m_system.GetConfig().m_occlusionQueries = true;
    m_system.QueueResult(EGraphicsCall_CreateOcclusionQuery, kDeviceOutOfVideoMemory);
    EXPECT_EQ(Factory().CreateOcclusionQuery(query.Out()), kDeviceOutOfVideoMemory);
    EXPECT_FALSE(query);
    EXPECT_EQ(Factory().CreateOcclusionQuery(query.Out()), kDeviceOk);
}

TEST_F(NullGraphicsDevicePictures, ClearsFillTheViewportAndPresentKeepsTheFrame)
{
    ASSERT_EQ(m_device->Clear(EClearFlags_Target | EClearFlags_ZBuffer | EClearFlags_Stencil, 0xFF102030, 1.0f, 0),
              kDeviceOk);
    // Covers x from 128 to 895 (128 + 768 - 1) and y from 96 to 671 (96 + 576 - 1). The reads
    // below take two opposite inner corners and points just outside the edges.
    ASSERT_EQ(m_device->SetViewport(Viewport{128, 96, 768, 576, 0.0f, 1.0f}), kDeviceOk);
    // A depth of 0.0 is passed without the ZBuffer flag, so the stored depth must not change.
    ASSERT_EQ(m_device->Clear(EClearFlags_Target | EClearFlags_Stencil, 0x80AABBCC, 0.0f, 1), kDeviceOk);

    const NullDeviceSurface& colour = *m_null->GetCurrentRenderTarget();
    EXPECT_EQ(ReadWord(colour.GetPixels(), colour.GetPitch(), 0, 0), 0xFF102030u);
    EXPECT_EQ(ReadWord(colour.GetPixels(), colour.GetPitch(), 128, 96), 0x80AABBCCu);
    EXPECT_EQ(ReadWord(colour.GetPixels(), colour.GetPitch(), 895, 671), 0x80AABBCCu);
    EXPECT_EQ(ReadWord(colour.GetPixels(), colour.GetPitch(), 896, 671), 0xFF102030u);
    EXPECT_EQ(ReadWord(colour.GetPixels(), colour.GetPitch(), 500, 672), 0xFF102030u);
    EXPECT_EQ(ReadWord(colour.GetPixels(), colour.GetPitch(), 127, 300), 0xFF102030u);
    const NullDeviceSurface& depth = *m_null->GetCurrentDepthStencil();
    // Depth fills the upper 24 bits and stencil the lower 8, so depth 1 with stencil 0 reads
    // 0xFFFFFF00.
    EXPECT_EQ(ReadWord(depth.GetPixels(), depth.GetPitch(), 0, 0), 0xFFFFFF00u);    // depth 1, stencil 0
    EXPECT_EQ(ReadWord(depth.GetPixels(), depth.GetPitch(), 200, 200), 0xFFFFFF01u); // depth kept, stencil 1

    PresentedFrame frame;
    EXPECT_FALSE(m_device->ReadPresentedFrame(frame));
    ASSERT_EQ(m_device->Present(), kDeviceOk);
    ASSERT_TRUE(m_device->ReadPresentedFrame(frame));
    ASSERT_EQ(frame.m_width, 1024u);
    ASSERT_EQ(frame.m_rgba.size(), 1024u * 768u * 4u);
    // Byte offset of pixel (128, 96): (96 * 1024 + 128) * 4 = 393728. The surface word 0x80AABBCC
    // has alpha on top, while the frame stores red, green, blue, alpha, so its bytes are AA BB CC
    // 80.
    const size_t inside = (size_t(96) * 1024 + 128) * 4;
    EXPECT_EQ(std::vector<uint8_t>(frame.m_rgba.begin() + inside, frame.m_rgba.begin() + inside + 4),
              (std::vector<uint8_t>{0xAA, 0xBB, 0xCC, 0x80}));

    // A clear of a buffer the targets do not have, or a viewport beyond the target, is refused.
    EXPECT_EQ(m_device->SetDepthStencilSurface(nullptr), kDeviceOk);
    EXPECT_EQ(m_device->Clear(EClearFlags_ZBuffer, 0, 1.0f, 0), kDeviceInvalidCall);
    // 1 + 1024 = 1025 goes one pixel beyond the target's width.
    EXPECT_EQ(m_device->SetViewport(Viewport{1, 0, 1024, 768, 0.0f, 1.0f}), kDeviceInvalidCall);
}

TEST_F(NullGraphicsDevicePictures, StretchRectScalesWithTheNearestTexel)
{
    DeviceRef<DeviceTexture> source;
    DeviceRef<DeviceTexture> destination;
    ASSERT_EQ(Factory().CreateTexture(4, 4, 1, EUsage_RenderTarget, EFormat_A8R8G8B8, EPool_Default, source.Out()),
              kDeviceOk);
    ASSERT_EQ(Factory().CreateTexture(2, 2, 1, EUsage_RenderTarget, EFormat_A8R8G8B8, EPool_Default,
                                      destination.Out()),
              kDeviceOk);
    auto& sourceTexture = dynamic_cast<NullDeviceTexture&>(*source.Get());
    std::span<uint8_t> texels = sourceTexture.GetLevelBytes(0);
    for (uint32_t i = 0; i < 16; ++i)
    {
        // Each texel holds its own index, so a copied word tells where it came from.
        const uint32_t word = 0xFF000000u | i;
        std::memcpy(texels.data() + i * 4, &word, 4);
    }
    DeviceRef<DeviceSurface> from;
    DeviceRef<DeviceSurface> to;
    ASSERT_EQ(source->GetSurfaceLevel(0, from.Out()), kDeviceOk);
    ASSERT_EQ(destination->GetSurfaceLevel(0, to.Out()), kDeviceOk);
    // A null rectangle stands for the whole surface, and the log shows the two as 0,0,4,4 and
    // 0,0,2,2.
    ASSERT_EQ(m_device->StretchRect(from.Get(), nullptr, to.Get(), nullptr), kDeviceOk);
    const auto& result = dynamic_cast<NullDeviceTexture&>(*destination.Get());
    const std::span<const uint8_t> copied = result.GetLevelBytes(0);
    // The scale is 4 / 2 = 2, so target (x, y) takes source (2x, 2y): (1, 1) takes texel 2 * 4 + 2
    // = 10, or 0x0A. The pitch is 2 texels * 4 bytes = 8.
    EXPECT_EQ(ReadWord(copied, 8, 0, 0), 0xFF000000u);
    EXPECT_EQ(ReadWord(copied, 8, 1, 0), 0xFF000002u);
    EXPECT_EQ(ReadWord(copied, 8, 0, 1), 0xFF000008u);
    EXPECT_EQ(ReadWord(copied, 8, 1, 1), 0xFF00000Au);

    const DeviceRect outside{2, 2, 5, 4};
    EXPECT_EQ(m_device->StretchRect(from.Get(), &outside, to.Get(), nullptr), kDeviceInvalidCall);
    EXPECT_EQ(Log().GetTexts(EGraphicsCall_StretchRect).front(),
              "StretchRect(" + std::to_string(GetNullObjectId(from.Get())) + ",0,0,4,4," +
                  std::to_string(GetNullObjectId(to.Get())) + ",0,0,2,2)");
}

TEST_F(NullGraphicsDevicePictures, KeptClearsShowInOrderWhereverThePixelsAreRead)
{
    // More clears than a surface keeps, each over the right half of the one before: the reader
    // sees the later clear wherever two overlap.
    for (uint32_t i = 0; i < 12; ++i)
    {
        ASSERT_EQ(m_device->SetViewport(Viewport{i * 10, 0, 20, 20, 0.0f, 1.0f}), kDeviceOk);
        ASSERT_EQ(m_device->Clear(EClearFlags_Target | EClearFlags_Stencil, 0xFF000000u | i, 0.0f, i), kDeviceOk);
    }
    const NullDeviceSurface& colour = *m_null->GetCurrentRenderTarget();
    const NullDeviceSurface& depth = *m_null->GetCurrentDepthStencil();
    for (uint32_t i = 0; i < 12; ++i)
    {
        // At x = i * 10 + 5 clears i - 1 and i overlap, while clear i + 1 starts 5 pixels further
        // right. For i = 3, x is 35: clear 2 covers 20 to 39 and clear 3 covers 30 to 49, so 3
        // must show.
        EXPECT_EQ(ReadWord(colour.GetPixels(), colour.GetPitch(), i * 10 + 5, 10), 0xFF000000u | i) << i;
        EXPECT_EQ(ReadWord(depth.GetPixels(), depth.GetPitch(), i * 10 + 5, 10) & 0xFFu, i) << i;
    }
    // x = 125 lies in the right half of the last clear, 110 to 129, which no later clear covers,
    // so it shows 11, or 0x0B.
    EXPECT_EQ(ReadWord(colour.GetPixels(), colour.GetPitch(), 125, 10), 0xFF00000Bu);

    // A texture drawn into is read as a texture: its level's clear shows there at once.
    DeviceRef<DeviceTexture> texture;
    ASSERT_EQ(Factory().CreateTexture(4, 4, 1, EUsage_RenderTarget, EFormat_A8R8G8B8, EPool_Default, texture.Out()),
              kDeviceOk);
    DeviceRef<DeviceSurface> level;
    ASSERT_EQ(texture->GetSurfaceLevel(0, level.Out()), kDeviceOk);
    ASSERT_EQ(m_device->SetRenderTarget(level.Get()), kDeviceOk);
    // The viewport spans the whole 4 by 4 level, so the clear reaches the corner (3, 3), read
    // below at a pitch of 4 * 4 = 16 bytes.
    ASSERT_EQ(m_device->SetViewport(Viewport{0, 0, 4, 4, 0.0f, 1.0f}), kDeviceOk);
    ASSERT_EQ(m_device->Clear(EClearFlags_Target, 0xFF123456u, 1.0f, 0), kDeviceOk);
    const auto& texels = dynamic_cast<NullDeviceTexture&>(*texture.Get());
    EXPECT_EQ(ReadWord(texels.GetLevelBytes(0), 16, 3, 3), 0xFF123456u);
}
