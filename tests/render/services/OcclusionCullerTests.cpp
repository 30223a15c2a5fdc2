// The occlusion culler: its nine set slots, the order in which it feeds the sets' occluders to a
// view's culler, and the demo city's set loaded through a chunk loader.
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/files/ChunkKinds.h"
#include "core/files/ChunkLoader.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "render/services/OccluderSet.h"
#include "render/services/OcclusionCuller.h"
#include "render/core/RenderView.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/render/services/WallOccluderData.h"
#include "tools/content/OccluderSetWriter.h"
#include "tests/support/PollUntil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace
{
std::array<Vector4, 4> CullerQuad(float x0, float x1, float y0, float y1, float z)
{
    return {Vector4{x0, y0, z, 1.0f}, Vector4{x1, y0, z, 1.0f}, Vector4{x1, y1, z, 1.0f}, Vector4{x0, y1, z, 1.0f}};
}

/// Two quads ten metres ahead of the origin, left and right of the view axis with a gap between
/// them, each large enough from the origin to count as an occluder.
const std::array<Vector4, 4> kLeft = CullerQuad(-9.0f, -1.0f, -8.0f, 8.0f, -10.0f);
const std::array<Vector4, 4> kRight = CullerQuad(1.0f, 9.0f, -8.0f, 8.0f, -10.0f);

/// Eight corners of the box from `low` to `high`.
void BoxCorners(const Vector4& low, const Vector4& high, Vector4 (&out)[8])
{
    for (int i = 0; i < 8; ++i)
        out[i] = {(i & 1) != 0 ? high.x : low.x, (i & 2) != 0 ? high.y : low.y, (i & 4) != 0 ? high.z : low.z, 1.0f};
}

/// A culler and a view at the origin looking down −z with a square 90° field of view, and the
/// archives whose entries the culler's sets hold in place.
class OcclusionCullerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_view.SetFieldOfView(std::numbers::pi_v<float> / 2.0f);
        m_view.SetAspect(1.0f);
        m_view.SetCamera(Matrix44::Identity());
    }

    /// A new set of the culler with one entry attached: the occluders, the area centre and the entry version.
    OccluderSet* AddSet(const std::vector<std::array<Vector4, 4>>& outlines, float centreX, float centreZ,
                        uint8_t version = 5)
    {
        auto* set = static_cast<OccluderSet*>(m_culler.GetChunkInterface());
        EXPECT_NE(set, nullptr);
        OccluderSetSpec spec;
        spec.m_centreX = centreX;
        spec.m_centreZ = centreZ;
        spec.m_outlines = outlines;
        std::vector<uint8_t> entry;
        std::vector<uint8_t> bytes;
        std::string error;
        ChunkArchiveWriter writer(EChunkLayout_Image);
        EXPECT_TRUE(OccluderSetWriter::Write(spec, entry, error)) << error;
        EXPECT_TRUE(writer.AddEntry(ChunkKind::kOccluders, version, entry.data(), uint32_t(entry.size())));
        EXPECT_TRUE(writer.Write(bytes, error)) << error;
        auto& image = m_images.emplace_back((bytes.size() + 7) / 8);
        std::memcpy(image.data(), bytes.data(), bytes.size());
        auto& archive = m_archives.emplace_back(std::make_unique<ChunkArchive>());
        EXPECT_TRUE(archive->AttachImage(image.data(), bytes.size()));
        if (set != nullptr)
            set->AttachChunk(*archive, 0);
        return set;
    }

    /// Whether record `index` of the view's culler was built from `outline` (in either direction).
    bool RecordIs(int32_t index, const std::array<Vector4, 4>& outline) const
    {
        const CullVolume& volume = m_culler.GetVisibilityCuller().GetVolume(index);
        for (const Vector4& corner : volume.m_corners)
        {
            bool found = false;
            for (const Vector4& point : outline)
                found = found || (corner.x == point.x && corner.y == point.y && corner.z == point.z);
            if (!found)
                return false;
        }
        return volume.m_active != 0;
    }

    std::vector<std::vector<uint64_t>> m_images;
    std::vector<std::unique_ptr<ChunkArchive>> m_archives;
    OcclusionCuller m_culler;
    RenderView m_view{RenderView::kTypeScreen};
};
} // namespace

TEST_F(OcclusionCullerTest, NineLoadersGetAFreshSetEachAndATenthGetsNone)
{
    std::vector<ChunkInterface*> sets;
    for (uint32_t i = 0; i < OcclusionCuller::kSetSlots; ++i)
    {
        ChunkInterface* set = m_culler.GetChunkInterface();
        ASSERT_NE(set, nullptr);
        EXPECT_NE(dynamic_cast<OccluderSet*>(set), nullptr);
        EXPECT_EQ(set->GetTag(), fourCC("OCGD"));
        for (ChunkInterface* earlier : sets)
            EXPECT_NE(set, earlier);
        EXPECT_EQ(m_culler.GetSlot(i).m_set, set);
        sets.push_back(set);
    }
    EXPECT_EQ(m_culler.GetChunkInterface(), nullptr);
    for (uint32_t i = 0; i < OcclusionCuller::kSetSlots; ++i)
        EXPECT_EQ(m_culler.GetSlot(i).m_set, sets[i]) << "the tenth request keeps nothing";

    // A loader going clears its slot and deletes its set; the slot is then the first free one.
    ChunkInterface* reference = sets[3];
    m_culler.OnLoaderDestroyed(reference);
    EXPECT_EQ(reference, nullptr);
    EXPECT_EQ(m_culler.GetSlot(3).m_set, nullptr);
    ChunkInterface* again = m_culler.GetChunkInterface();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(m_culler.GetSlot(3).m_set, again);

    // A set the culler does not hold is neither cleared nor deleted.
    OccluderSet stranger;
    ChunkInterface* strangerReference = &stranger;
    m_culler.OnLoaderDestroyed(strangerReference);
    EXPECT_EQ(strangerReference, &stranger);
    // The culler deletes the sets it still holds when it goes (the leak check sees the rest).
}

TEST_F(OcclusionCullerTest, BeginViewGivesTheViewTheFrustumAndEndViewTakesItBack)
{
    m_culler.BeginView(m_view);
    const VisibilityCuller& culler = m_culler.GetVisibilityCuller();
    EXPECT_EQ(m_view.GetOccluderSet(), &culler);
    EXPECT_EQ(culler.GetVolumeCount(), 1);
    EXPECT_TRUE(culler.HasFrustum());
    // A box straddling a side plane of the frustum is in it.
    Vector4 corners[8];
    BoxCorners({-20.0f, -1.0f, -12.0f, 1.0f}, {-8.0f, 1.0f, -10.0f, 1.0f}, corners);
    EXPECT_TRUE(culler.IsBoxInFrustum(corners));

    m_culler.SetMask(0x5u);
    EXPECT_EQ(culler.GetMask(), 0x5u);
    m_culler.AddClipVolume(kLeft[0], kLeft[1], kLeft[2], kLeft[3], 0x2u);
    EXPECT_EQ(culler.GetClipCount(), 1);

    m_culler.EndView(m_view);
    EXPECT_EQ(m_view.GetOccluderSet(), nullptr);
    // Nothing carries over to the next view.
    m_culler.BeginView(m_view);
    EXPECT_EQ(culler.GetMask(), 0xFFFFFFFFu);
    EXPECT_EQ(culler.GetClipCount(), 0);
    m_culler.EndView(m_view);
}

TEST_F(OcclusionCullerTest, AFedOccluderHidesWhatLiesBehindItFromTheView)
{
    AddSet({kRight}, 0.0f, 0.0f);
    m_culler.BeginView(m_view);
    ASSERT_EQ(m_culler.GetVisibilityCuller().GetVolumeCount(), 2);
    Vector4 behind[8];
    BoxCorners({3.0f, -1.0f, -20.0f, 1.0f}, {5.0f, 1.0f, -18.0f, 1.0f}, behind);
    Vector4 before[8];
    BoxCorners({3.0f, -1.0f, -6.0f, 1.0f}, {5.0f, 1.0f, -4.0f, 1.0f}, before);
    Vector4 beside[8];
    BoxCorners({-5.0f, -1.0f, -20.0f, 1.0f}, {-3.0f, 1.0f, -18.0f, 1.0f}, beside);
    EXPECT_FALSE(m_view.TestBounds(behind, true, false, 1));
    EXPECT_TRUE(m_view.TestBounds(before, true, false, 1));
    EXPECT_TRUE(m_view.TestBounds(beside, true, false, 1));
    m_culler.EndView(m_view);
}

TEST_F(OcclusionCullerTest, TheCamerasSetIsFedFirstAndAVersionTwoSetIsNeverTheCameras)
{
    struct Case
    {
        const char* m_name;
        uint8_t m_firstVersion;    ///< slot 0: the left quad, its area centred at the eye
        float m_secondCentre;      ///< slot 1: the right quad, area centre x (z = 0)
        bool m_rightFirst;
    };
    const Case cases[] = {
        {"only the second holds the eye", 2, 0.0f, true},
        {"both hold the eye: the later slot wins", 5, 100.0f, true},
        {"the first alone holds the eye", 5, 1000.0f, false},
        {"no area holds the eye: slot order", 2, 1000.0f, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.m_name);
        for (uint32_t slot = 0; slot < OcclusionCuller::kSetSlots; ++slot)
            if (ChunkInterface* set = m_culler.GetSlot(slot).m_set)
                m_culler.OnLoaderDestroyed(set);
        AddSet({kLeft}, 0.0f, 0.0f, test.m_firstVersion);
        AddSet({kRight}, test.m_secondCentre, 0.0f);
        m_culler.BeginView(m_view);
        EXPECT_EQ(m_culler.GetVisibilityCuller().GetVolumeCount(), 3) << "both sets are used";
        EXPECT_TRUE(RecordIs(1, test.m_rightFirst ? kRight : kLeft));
        EXPECT_TRUE(RecordIs(2, test.m_rightFirst ? kLeft : kRight));
        m_culler.EndView(m_view);
    }
}

TEST_F(OcclusionCullerTest, TheEyeOnTheEdgeOfASetsAreaIsInsideIt)
{
    const float kHalf = OcclusionCuller::kAreaHalfExtent;
    const float kJustPast = std::nextafter(kHalf, 2.0f * kHalf);
    struct Case
    {
        float m_centreX;
        float m_centreZ;
        bool m_inside;   ///< the eye, at the origin, lies in the area round the centre
    };
    const Case cases[] = {
        {-kHalf, 0.0f, true},       {kHalf, 0.0f, true},       {0.0f, -kHalf, true},     {0.0f, kHalf, true},
        {kHalf, -kHalf, true},      {-kJustPast, 0.0f, false}, {kJustPast, 0.0f, false}, {0.0f, -kJustPast, false},
        {0.0f, kJustPast, false},   {kJustPast, kHalf, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "centre " << test.m_centreX << ", " << test.m_centreZ);
        for (uint32_t slot = 0; slot < OcclusionCuller::kSetSlots; ++slot)
            if (ChunkInterface* set = m_culler.GetSlot(slot).m_set)
                m_culler.OnLoaderDestroyed(set);
        AddSet({kLeft}, 1000.0f, 1000.0f);
        AddSet({kRight}, test.m_centreX, test.m_centreZ);
        m_culler.BeginView(m_view);
        EXPECT_TRUE(RecordIs(1, test.m_inside ? kRight : kLeft));
        m_culler.EndView(m_view);
    }
}

TEST(OcclusionCullerLoading, TheWallsSetArrivesThroughAChunkLoaderAndGoesWithIt)
{
    FileSystemTestScope files{EPlatformBackend_Null};
    ASSERT_TRUE(files.IsReady());
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(WallOccluderData::BuildArchive(bytes, error)) << error;
    files.Put("Square/Occluders.chunk", bytes);
    ChunkArchive archive;
    ASSERT_TRUE(archive.OpenStreamed(WallOccluderData::kArchivePath));

    auto* culler = CreateService<OcclusionCuller>(EService_OcclusionCuller);
    ASSERT_NE(culler, nullptr) << "the culler is service 7";
    auto* loader = new ChunkLoader();
    ChunkResource* resources[] = {culler};
    ASSERT_TRUE(loader->Init(resources, resources + 1, 0, nullptr));
    ASSERT_TRUE(loader->LoadEntry(&archive, 0));
    bool done = false;
    PollUntil("a chunk loader", [&] { return (done = loader->Poll()) || loader->HasLoadFailed(); });
    ASSERT_TRUE(done);
    ASSERT_EQ(loader->AttachedCount(), 1u);

    // The set that took the entry holds its one occluder and the city's area, in the loader's buffer.
    const OcclusionCuller::SetSlot* taken = nullptr;
    for (uint32_t slot = 0; slot < OcclusionCuller::kSetSlots; ++slot)
    {
        uint32_t count = 0;
        const OccluderRecord* occluders = nullptr;
        if (const OccluderSet* set = culler->GetSlot(slot).m_set)
            set->GetOccluders(count, occluders);
        if (count != 0)
        {
            EXPECT_EQ(taken, nullptr) << "one set took the entry";
            taken = &culler->GetSlot(slot);
            EXPECT_EQ(count, 1u);
            EXPECT_GE(reinterpret_cast<const uint8_t*>(occluders), loader->Buffer());
            EXPECT_LT(reinterpret_cast<const uint8_t*>(occluders), loader->Buffer() + loader->BufferSize());
            float bounds[4];
            ASSERT_TRUE(taken->m_set->GetBounds(bounds));
            EXPECT_EQ(bounds[0], WallOccluderData::kAreaCentreX);
            EXPECT_EQ(bounds[2], WallOccluderData::kAreaCentreZ);
            Vector4 corners[4];
            OccluderData::OutlineCorners(occluders[0], corners);
            const std::array<Vector4, 4> expected = WallOccluderData::WallOccluder();
            for (int c = 0; c < 4; ++c)
            {
                EXPECT_EQ(corners[c].x, expected[c].x);
                EXPECT_EQ(corners[c].y, expected[c].y);
                EXPECT_EQ(corners[c].z, expected[c].z);
            }
        }
    }
    ASSERT_NE(taken, nullptr);
    const OccluderSet* const set = taken->m_set;

    loader->NotifyBeforeDetach();
    loader->DetachAll();
    EXPECT_TRUE(loader->Poll());
    uint32_t count = 1;
    const OccluderRecord* occluders = nullptr;
    set->GetOccluders(count, occluders);
    EXPECT_EQ(count, 0u) << "detached";
    delete loader;
    for (uint32_t slot = 0; slot < OcclusionCuller::kSetSlots; ++slot)
        EXPECT_NE(culler->GetSlot(slot).m_set, set) << "the loader's set went with it";
    DeleteObject(culler);
}
