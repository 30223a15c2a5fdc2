/*
 * Exercises the null graphics device as a renderer would use it: buffers and textures come from
 * the factory, are locked, written and unlocked, then bound and drawn from. Results are checked on
 * three sides: the code each call returns, the staged bytes read back by casting to the null
 * classes, and the texts and counts in the call log. The three suite names are aliases of one
 * fixture, so they differ in grouping only. Queued results and the log belong to the fixture's
 * system, so the order of calls within a test matters.
 */
#include "tests/support/NullGraphicsFixture.h"

#include "tests/support/DdsTestFiles.h"
#include "platform/null/NullDeviceIndexBuffer.h"
#include "platform/null/NullDeviceTexture.h"
#include "platform/null/NullDeviceVertexBuffer.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace
{
using NullGraphicsBuffers = NullGraphicsFixture;
using NullGraphicsTextures = NullGraphicsFixture;
using NullGraphicsDraws = NullGraphicsFixture;

// Larger than the eight bytes the test writes at the front, so that there are untouched bytes left
// in which to see the discard fill.
constexpr uint32_t kRingBytes = 64;

// Copies the bytes in through one lock and unlock pair, so each call adds one of each to the log.
// The asserts return from this helper only: a refused lock skips the copy through a bad pointer,
// but the calling test carries on.
void WriteBytes(DeviceVertexBuffer& buffer, uint32_t offset, const std::vector<uint8_t>& bytes, uint32_t flags)
{
    void* data = nullptr;
    ASSERT_EQ(buffer.Lock(offset, uint32_t(bytes.size()), data, flags), kDeviceOk);
    std::memcpy(data, bytes.data(), bytes.size());
    ASSERT_EQ(buffer.Unlock(), kDeviceOk);
}

// Reads the staged bytes without locking, so the log stays as the test left it. The cast is to a
// reference and throws for another kind of buffer. There is no range check: offset plus count must
// not exceed the buffer's size. The result is a copy, so later writes don't change it.
std::vector<uint8_t> BufferBytes(const DeviceVertexBuffer& buffer, size_t offset, size_t count)
{
    const std::span<const uint8_t> all = dynamic_cast<const NullDeviceVertexBuffer&>(buffer).GetBytes();
    return std::vector<uint8_t>(all.begin() + offset, all.begin() + offset + count);
}
}

TEST_F(NullGraphicsBuffers, RingWritesRoundTripWithNoOverwriteAndDiscardGivesUpTheRest)
{
    DeviceRef<DeviceVertexBuffer> ring;
    ASSERT_EQ(Factory().CreateVertexBuffer(kRingBytes, EUsage_Dynamic | EUsage_WriteOnly, EPool_Default, ring.Out()),
              kDeviceOk);
    EXPECT_EQ(ring->GetSize(), kRingBytes);

    WriteBytes(*ring, 0, {1, 2, 3, 4}, ELockFlags_Discard);
    // The no-overwrite lock must leave bytes 0 to 3 alone, since in real use the device may still
    // be reading them.
    WriteBytes(*ring, 4, {5, 6, 7, 8}, ELockFlags_NoOverwrite);
    EXPECT_EQ(BufferBytes(*ring, 0, 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Byte 8 was never written, so it still holds the value the first discard filled the buffer
    // with.
    EXPECT_EQ(BufferBytes(*ring, 8, 1), (std::vector<uint8_t>{NullDeviceStaging::kDiscardedByte}));

    // A wrap discards: the new bytes land at 0 and the old ones after them are gone.
    WriteBytes(*ring, 0, {9, 9}, ELockFlags_Discard);
    // Bytes 2 and 3 held 3 and 4 before this discard. Finding the fill value there catches code
    // that relies on old contents after a wrap.
    EXPECT_EQ(BufferBytes(*ring, 0, 4), (std::vector<uint8_t>{9, 9, NullDeviceStaging::kDiscardedByte,
                                                        NullDeviceStaging::kDiscardedByte}));
    // A lock with no flags keeps everything else.
    WriteBytes(*ring, 2, {7}, ELockFlags_None);
    EXPECT_EQ(BufferBytes(*ring, 0, 4), (std::vector<uint8_t>{9, 9, 7, NullDeviceStaging::kDiscardedByte}));

    // Log texts name objects by id, so the expected strings are built from the ring's own id
    // instead of a fixed number.
    const uint32_t id = GetNullObjectId(ring.Get());
    const std::string prefix = "Lock(#" + std::to_string(id) + ",";
    // The texts give offset, size and flags in decimal: 8192 is the discard flag, 4096 is
    // no-overwrite and 0 is no flags. The four entries follow the four writes above in order.
    EXPECT_EQ(Log().GetTexts(EGraphicsCall_Lock),
              (std::vector<std::string>{prefix + "0,4,8192)", prefix + "4,4,4096)", prefix + "0,2,8192)",
                                        prefix + "2,1,0)"}));
    EXPECT_EQ(Log().Count(EGraphicsCall_Unlock), 4u);
}

TEST_F(NullGraphicsBuffers, LocksOutsideTheBufferAndUnmatchedUnlocksAreRefused)
{
    // 32 bytes hold sixteen 16-bit indices; the cases below are all measured against this size.
    DeviceRef<DeviceIndexBuffer> indices;
    ASSERT_EQ(Factory().CreateIndexBuffer(32, EUsage_WriteOnly, EFormat_Index16, EPool_Managed, indices.Out()),
              kDeviceOk);
    struct Case
    {
        uint32_t m_offset;
        uint32_t m_bytes;
        DeviceResult m_expected;
    };
    // A size of 0 means the rest of the buffer, so 16 with 0 is accepted, but 32 with 0 is refused
    // because nothing is left. In the last case 0xFFFFFFF0 + 0x20 wraps to 0x10, which a plain
    // check of the 32-bit sum against 32 would let through.
    const Case cases[] = {
        {0, 0, kDeviceOk},   // the whole buffer
        {0, 32, kDeviceOk},
        {30, 2, kDeviceOk},
        {16, 0, kDeviceOk},  // the rest from 16
        {30, 4, kDeviceInvalidCall},
        {32, 0, kDeviceInvalidCall},
        {0xFFFFFFF0u, 0x20, kDeviceInvalidCall},   // wraps around 32 bits
    };
    for (const Case& test : cases)
    {
        // Starts as a non-null value that is never dereferenced, so the check below proves that a
        // refused lock sets the pointer to null.
        void* data = reinterpret_cast<void*>(1);
        EXPECT_EQ(indices->Lock(test.m_offset, test.m_bytes, data, 0), test.m_expected)
            << test.m_offset << "+" << test.m_bytes;
        EXPECT_EQ(data != nullptr, test.m_expected == kDeviceOk);
        if (data != nullptr)
        {
            // Each accepted lock is undone here, so the next case starts from an unlocked buffer.
            EXPECT_EQ(indices->Unlock(), kDeviceOk);
        }
    }
    // The loop has matched all its locks, so this unlock has nothing to close.
    EXPECT_EQ(indices->Unlock(), kDeviceInvalidCall);

    DeviceRef<DeviceIndexBuffer> wrong;
    // The format must be an index format and the size must not be zero. Neither refusal may leave
    // an object in the reference.
    EXPECT_EQ(Factory().CreateIndexBuffer(32, 0, EFormat_A8R8G8B8, EPool_Managed, wrong.Out()), kDeviceInvalidCall);
    EXPECT_EQ(Factory().CreateIndexBuffer(0, 0, EFormat_Index16, EPool_Managed, wrong.Out()), kDeviceInvalidCall);
    EXPECT_FALSE(wrong);
}

TEST_F(NullGraphicsTextures, LevelsLockWithTheFormatsPitchAndKeepTheirBytes)
{
    struct Case
    {
        EFormat m_format;
        uint32_t m_width;
        uint32_t m_height;
        int32_t m_pitch1;   ///< pitch of level 1
        uint32_t m_bytes1;  ///< bytes of level 1
    };
    // The sizes are those of level 1, which halves both sides. For 10x6 in four-byte pixels that
    // is 5x3: a pitch of 5 * 4 = 20 and 20 * 3 = 60 bytes. For the block formats the pitch covers
    // a row of 4x4 blocks, so 8x4 in Dxt1 is 2 * 8 = 16 bytes in a single row.
    const Case cases[] = {
        {EFormat_A8R8G8B8, 10, 6, 20, 60},
        {EFormat_X8R8G8B8, 8, 8, 16, 64},
        {EFormat_L8, 10, 6, 5, 15},
        {EFormat_Dxt1, 16, 8, 16, 16},    // level 1 is 8x4: two blocks of 8 bytes
        {EFormat_Dxt5, 8, 8, 16, 16},     // level 1 is 4x4: one block of 16 bytes
        {EFormat_Dxt3, 2048, 8, 4096, 4096},   // level 1 is 1024x4: one row of 256 blocks
    };
    for (const Case& test : cases)
    {
        DeviceRef<DeviceTexture> texture;
        // A level count of 0 asks for the full chain down to 1x1, which the level count check
        // below confirms.
        ASSERT_EQ(Factory().CreateTexture(test.m_width, test.m_height, 0, 0, test.m_format, EPool_Managed,
                                          texture.Out()),
                  kDeviceOk);
        EXPECT_EQ(texture->GetLevelCount(), GetFullMipCount(test.m_width, test.m_height));
        SurfaceDesc desc;
        ASSERT_EQ(texture->GetLevelDesc(1, desc), kDeviceOk);
        EXPECT_EQ(desc.m_width, test.m_width / 2);
        EXPECT_EQ(desc.m_height, test.m_height / 2);
        EXPECT_EQ(desc.m_format, test.m_format);

        LockedRect locked;
        ASSERT_EQ(texture->LockRect(1, locked, 0), kDeviceOk);
        EXPECT_EQ(locked.m_pitch, test.m_pitch1) << test.m_format;
        // A level takes one lock at a time. The pitch is checked before this call, because the
        // refused lock is handed the same structure.
        EXPECT_EQ(texture->LockRect(1, locked, 0), kDeviceInvalidCall);   // already locked
        // Refers to the texture itself and not to a copy, so it shows later writes, and it must
        // not be used once the texture is released.
        const auto& staged = dynamic_cast<const NullDeviceTexture&>(*texture.Get());
        ASSERT_EQ(staged.GetLevelBytes(1).size(), test.m_bytes1) << test.m_format;
        LockedRect again;
        ASSERT_EQ(texture->UnlockRect(1), kDeviceOk);
        ASSERT_EQ(texture->LockRect(1, again, 0), kDeviceOk);
        // Writes 1, 2, 3 and so on over the whole level in one run, which works because these
        // levels have no padding between rows: pitch times rows equals the byte count.
        std::iota(static_cast<uint8_t*>(again.m_bits), static_cast<uint8_t*>(again.m_bits) + test.m_bytes1, uint8_t(1));
        ASSERT_EQ(texture->UnlockRect(1), kDeviceOk);
        // Byte i holds i + 1 cut to eight bits, so the last one equals the size modulo 256: 60 for
        // the first case, and 0 for the 4096 bytes of Dxt3.
        EXPECT_EQ(staged.GetLevelBytes(1).back(), uint8_t(test.m_bytes1));
        EXPECT_EQ(texture->UnlockRect(1), kDeviceInvalidCall);
        // Levels count from 0, so the level count itself is the first index out of range.
        EXPECT_EQ(texture->GetLevelDesc(texture->GetLevelCount(), desc), kDeviceInvalidCall);
    }
}

TEST_F(NullGraphicsTextures, ATextureIsBusyWhileAnyOfItsLevelsIsLocked)
{
    DeviceRef<DeviceTexture> texture;
    // The full chain of an 8x8 texture is 8, 4, 2 and 1, so level 2 exists.
    ASSERT_EQ(Factory().CreateTexture(8, 8, 0, 0, EFormat_A8R8G8B8, EPool_Managed, texture.Out()), kDeviceOk);
    EXPECT_FALSE(texture->IsBusy());
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(2, locked, 0), kDeviceOk);
    EXPECT_TRUE(texture->IsBusy());
    // The rectangle is overwritten here, which does no harm because this test never touches the
    // pixels.
    ASSERT_EQ(texture->LockRect(0, locked, 0), kDeviceOk);
    ASSERT_EQ(texture->UnlockRect(2), kDeviceOk);
    EXPECT_TRUE(texture->IsBusy()) << "level 0 is still locked";
    ASSERT_EQ(texture->UnlockRect(0), kDeviceOk);
    EXPECT_FALSE(texture->IsBusy());
    EXPECT_EQ(texture->UnlockRect(0), kDeviceInvalidCall);
    EXPECT_FALSE(texture->IsBusy()) << "a refused unlock changes nothing";
}

TEST_F(NullGraphicsTextures, TexturesTheDeviceCannotMakeAreRefused)
{
    struct Case
    {
        const char* m_name;
        uint32_t m_width, m_height, m_levels, m_usage;
        EFormat m_format;
        EPool m_pool;
    };
    // Each row should fail for the reason in its name. A 4x4 chain has three levels (4, 2, 1), so
    // asking for four is one too many.
    const Case cases[] = {
        {"zero width", 0, 4, 1, 0, EFormat_A8R8G8B8, EPool_Managed},
        {"beyond the caps", 8192, 4, 1, 0, EFormat_A8R8G8B8, EPool_Managed},
        {"more levels than the chain", 4, 4, 4, 0, EFormat_A8R8G8B8, EPool_Managed},
        {"unknown format", 4, 4, 1, 0, EFormat(MakeFourCC('A', 'T', 'I', '1')), EPool_Managed},
        {"managed render target", 4, 4, 1, EUsage_RenderTarget, EFormat_A8R8G8B8, EPool_Managed},
        {"depth format texture", 4, 4, 1, 0, EFormat_D24S8, EPool_Managed},
    };
    for (const Case& test : cases)
    {
        DeviceRef<DeviceTexture> texture;
        EXPECT_EQ(Factory().CreateTexture(test.m_width, test.m_height, test.m_levels, test.m_usage, test.m_format,
                                          test.m_pool, texture.Out()),
                  kDeviceInvalidCall)
            << test.m_name;
        EXPECT_FALSE(texture) << test.m_name;
    }
    // A queued result answers one matching call and is then used up: the first creation below
    // reports it, and the second, with the same arguments, succeeds.
    m_system.QueueResult(EGraphicsCall_CreateTexture, kDeviceOutOfVideoMemory);
    DeviceRef<DeviceTexture> texture;
    EXPECT_EQ(Factory().CreateTexture(4, 4, 1, 0, EFormat_L8, EPool_Managed, texture.Out()), kDeviceOutOfVideoMemory);
    EXPECT_EQ(Factory().CreateTexture(4, 4, 1, 0, EFormat_L8, EPool_Managed, texture.Out()), kDeviceOk);
}

TEST_F(NullGraphicsTextures, ALevelSurfaceKeepsItsTextureAlive)
{
    // The fixture's device already owns objects, so the test compares against this count instead
    // of zero.
    const size_t before = m_system.GetLiveObjectCount();
    // Plain pointers are used so that the test can call Release itself and read the remaining
    // count.
    DeviceTexture* texture = nullptr;
    ASSERT_EQ(Factory().CreateTexture(256, 256, 1, EUsage_RenderTarget, EFormat_A8R8G8B8, EPool_Default, texture),
              kDeviceOk);
    DeviceSurface* surface = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, surface), kDeviceOk);
    EXPECT_EQ(surface->GetDesc().m_width, 256u);
    ASSERT_EQ(m_device->SetRenderTarget(surface), kDeviceOk);
    // Binding a render target resets the viewport to the whole of it, with the full depth range.
    EXPECT_EQ(m_null->GetViewport(), (Viewport{0, 0, 256, 256, 0.0f, 1.0f}));

    // There are three references by now: from the creation, from GetSurfaceLevel and from the
    // binding. The counts go 3, 2, 1, so texture and surface are kept alive together.
    EXPECT_EQ(texture->Release(), 2u);   // the surface's and the binding's references remain
    EXPECT_EQ(surface->Release(), 1u);
    // Only the device's binding is left. The texture and its surface add one live object between
    // them, not two.
    EXPECT_EQ(m_system.GetLiveObjectCount(), before + 1);

    DeviceRef<DeviceSurface> backBuffer;
    ASSERT_EQ(m_device->GetBackBuffer(backBuffer.Out()), kDeviceOk);
    ASSERT_EQ(m_device->SetRenderTarget(backBuffer.Get()), kDeviceOk);   // the last reference goes
    // The back buffer reference held here adds nothing to the count, since that object existed
    // before the test began.
    EXPECT_EQ(m_system.GetLiveObjectCount(), before);
    EXPECT_EQ(Log().Count(EGraphicsCall_Destroy), 1u);
    EXPECT_EQ(m_device->SetRenderTarget(nullptr), kDeviceInvalidCall);
}

TEST_F(NullGraphicsTextures, CubeMapsKeepEachFaceOfTheirDdsImage)
{
    // An edge of 4 with three levels gives faces of 4, 2 and 1 pixels.
    DdsCubeFile file;
    file.m_format = EFormat_A8R8G8B8;
    file.m_edge = 4;
    file.m_levels = 3;
    const std::vector<uint8_t> bytes = file.Build();

    DeviceRef<DeviceTexture> cube;
    // Asks for two of the file's three levels, so the loader has to step over the last level of
    // one face to find the next face.
    ASSERT_EQ(Factory().CreateCubeTextureFromDds(bytes.data(), uint32_t(bytes.size()), 2, cube.Out()), kDeviceOk);
    EXPECT_EQ(cube->GetKind(), EResourceType_CubeTexture);
    EXPECT_EQ(cube->GetLevelCount(), 2u);
    const auto& staged = dynamic_cast<const NullDeviceTexture&>(*cube.Get());
    for (uint32_t face = 0; face < kCubeFaceCount; ++face)
    {
        const std::span<const uint8_t> level1 = staged.GetLevelBytes(1, face);
        // Level 1 is 2x2 pixels of four bytes each, 16 bytes in all.
        ASSERT_EQ(level1.size(), 2u * 2u * 4u);
        // The function that filled the file also gives the expected value, so a face read from the
        // wrong offset shows up wherever its fill differs.
        EXPECT_EQ(level1[5], file.m_fill(face, 1, 5)) << "face " << face;
    }
    LockedRect locked;
    // LockRect takes no face, so it is refused for a cube.
    EXPECT_EQ(cube->LockRect(0, locked, 0), kDeviceInvalidCall);

    // One missing byte is enough for a refusal. The reference still holds the good cube when it is
    // passed in, so the last check also shows that a failed load leaves it empty.
    const std::vector<uint8_t> truncated(bytes.begin(), bytes.end() - 1);
    EXPECT_EQ(Factory().CreateCubeTextureFromDds(truncated.data(), uint32_t(truncated.size()), 0, cube.Out()),
              kDeviceInvalidCall);
    EXPECT_FALSE(cube);
}

TEST_F(NullGraphicsDraws, StatesAndDrawsAreRecordedAndDrawsAreCheckedAgainstTheBindings)
{
    // Three floats take bytes 0 to 11, the colour 12 to 15 and two floats 16 to 23, which gives
    // the stride of 24 used below. The end marker closes the list and is not counted as an
    // element.
    const VertexElement elements[] = {
        {0, 0, EDeclType_Float3, EDeclMethod_Default, EDeclUsage_Position, 0},
        {0, 12, EDeclType_Colour, EDeclMethod_Default, EDeclUsage_Colour, 0},
        {0, 16, EDeclType_Float2, EDeclMethod_Default, EDeclUsage_TexCoord, 0},
        VertexElement::End(),
    };
    DeviceRef<DeviceVertexDeclaration> declaration;
    ASSERT_EQ(Factory().CreateVertexDeclaration(elements, declaration.Out()), kDeviceOk);
    EXPECT_EQ(declaration->GetElements().size(), 3u);

    constexpr uint32_t kStride = 24;
    DeviceRef<DeviceVertexBuffer> vertices;
    DeviceRef<DeviceIndexBuffer> indices;
    // Room for eight vertices, numbered 0 to 7, and below it for six 16-bit indices. The draw
    // checks depend on these exact sizes.
    ASSERT_EQ(Factory().CreateVertexBuffer(8 * kStride, 0, EPool_Managed, vertices.Out()), kDeviceOk);
    ASSERT_EQ(Factory().CreateIndexBuffer(12, EUsage_WriteOnly, EFormat_Index16, EPool_Managed, indices.Out()),
              kDeviceOk);
    void* data = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, data, 0), kDeviceOk);
    // Two triangles that use vertices 2 to 5, so the matching draw has a minimum index of 2 and a
    // vertex count of 4.
    const uint16_t written[] = {2, 3, 4, 4, 3, 5};
    std::memcpy(data, written, sizeof written);
    ASSERT_EQ(indices->Unlock(), kDeviceOk);

    // Drops the entries from the setup, so that the refused draw becomes the first text in the
    // log.
    Log().Clear();
    EXPECT_EQ(Draw().DrawPrimitive(EPrimitiveType_TriangleList, 0, 1), kDeviceInvalidCall);   // nothing bound
    ASSERT_EQ(Draw().SetRenderState(ERenderState_CullMode, ECullMode_CCW), kDeviceOk);
    ASSERT_EQ(Draw().SetSamplerState(3, ESamplerState_AddressU, ETextureAddress_Clamp), kDeviceOk);
    ASSERT_EQ(Draw().SetVertexDeclaration(declaration.Get()), kDeviceOk);
    ASSERT_EQ(Draw().SetStreamSource(0, vertices.Get(), 0, kStride), kDeviceOk);
    ASSERT_EQ(Draw().SetIndices(indices.Get()), kDeviceOk);
    EXPECT_EQ(Draw().DrawPrimitive(EPrimitiveType_TriangleStrip, 0, 6), kDeviceOk);    // vertices 0-7
    // A strip of n triangles reads n + 2 vertices. Six triangles from vertex 1 need 1 to 8, one
    // more than the buffer holds.
    EXPECT_EQ(Draw().DrawPrimitive(EPrimitiveType_TriangleStrip, 1, 6), kDeviceInvalidCall);
    EXPECT_EQ(Draw().DrawIndexedPrimitive(EPrimitiveType_TriangleList, 0, 2, 4, 0, 2), kDeviceOk);
    // The base vertex is added to each index: 3 + 5 = 8, while the last vertex is 7.
    EXPECT_EQ(Draw().DrawIndexedPrimitive(EPrimitiveType_TriangleList, 3, 2, 4, 0, 2), kDeviceInvalidCall);  // past the end
    EXPECT_EQ(Draw().DrawIndexedPrimitive(EPrimitiveType_TriangleList, 0, 3, 3, 0, 2), kDeviceInvalidCall);  // index 2 < min
    // Two triangles starting at index 3 read indices 3 to 8, but there are only six.
    EXPECT_EQ(Draw().DrawIndexedPrimitive(EPrimitiveType_TriangleList, 0, 2, 4, 3, 2), kDeviceInvalidCall);  // beyond indices
    EXPECT_EQ(Draw().SetRenderState(ERenderState(kRenderStateCount), 1), kDeviceInvalidCall);
    // Only the two accepted draws count; the refused ones do not.
    EXPECT_EQ(m_null->GetNullDrawContext().GetDrawCount(), 2u);
    EXPECT_EQ(m_null->GetNullDrawContext().GetRenderState(ERenderState_CullMode), uint32_t(ECullMode_CCW));
    EXPECT_EQ(m_null->GetNullDrawContext().GetSamplerState(3, ESamplerState_AddressU), uint32_t(ETextureAddress_Clamp));

    // GetStreamSource hands out a reference of its own, as the immediate draws' save and restore expect.
    DeviceVertexBuffer* saved = nullptr;
    // Offset and stride start with values that differ from the expected ones, so the checks prove
    // that the call wrote both.
    uint32_t offset = 1;
    uint32_t stride = 0;
    ASSERT_EQ(Draw().GetStreamSource(0, saved, offset, stride), kDeviceOk);
    EXPECT_EQ(saved, vertices.Get());
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(stride, kStride);
    EXPECT_EQ(saved->Release(), 2u);   // the test's and the binding's

    const std::vector<std::string> texts = Log().GetTexts();
    // Stops the test before the lookups below could read past the end of a short log.
    ASSERT_GE(texts.size(), 4u);
    // A failed call is logged with its result after an equals sign, while a successful one has no
    // suffix. Enumerators appear as plain numbers.
    EXPECT_EQ(texts[0], "DrawPrimitive(4,0,1)=InvalidCall");
    EXPECT_EQ(texts[1], "SetRenderState(22,3)");
    EXPECT_EQ(texts[2], "SetSamplerState(3,1,3)");
    EXPECT_EQ(texts[3], "SetVertexDeclaration(" + std::to_string(GetNullObjectId(declaration.Get())) + ")");
}
