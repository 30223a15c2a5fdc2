// The "OCGD" entry reader and the occluder set that attaches such entries in place.
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/files/ChunkKinds.h"
#include "core/files/DataFileReport.h"
#include "core/files/FourCC.h"
#include "render/services/OccluderData.h"
#include "render/services/OccluderSet.h"
#include "tools/content/OccluderSetWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
/// A wall-sized quad in front of the origin, in outline order.
std::array<Vector4, 4> OutlineQuad(float x0, float x1, float y0, float y1, float z)
{
    // Goes round the rectangle: (x0, y0), (x1, y0), (x1, y1), (x0, y1). Swapping two neighbours
    // would make the outline cross itself.
    return {Vector4{x0, y0, z, 1.0f}, Vector4{x1, y0, z, 1.0f}, Vector4{x1, y1, z, 1.0f}, Vector4{x0, y1, z, 1.0f}};
}

OccluderSetSpec TwoQuads()
{
    OccluderSetSpec spec;
    // Both centre values are exact in binary, so the tests can compare the bounds read back
    // without a tolerance.
    spec.m_centreX = 120.5f;
    spec.m_centreZ = -64.25f;
    spec.m_outlines = {OutlineQuad(-3.0f, 2.0f, 0.0f, 4.0f, -10.0f), OutlineQuad(5.0f, 9.0f, -1.0f, 6.0f, -20.0f)};
    return spec;
}

std::vector<uint8_t> Entry(const OccluderSetSpec& spec)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and cannot
    // stand in a function that returns one.
    EXPECT_TRUE(OccluderSetWriter::Write(spec, bytes, error)) << error;
    return bytes;
}

/// The entry's bytes at a float boundary, as a loader's buffer holds them.
struct AlignedEntry
{
    // Rounds up to whole words and adds a spare one, so 160 bytes take 41 words. m_size keeps the
    // true length, which the reader has to be told.
    explicit AlignedEntry(const std::vector<uint8_t>& bytes) : m_words((bytes.size() + 3) / 4 + 1), m_size(uint32_t(bytes.size()))
    {
        // A vector of bytes has no alignment promised for floats, while one of uint32_t does, so
        // the bytes are copied over.
        std::memcpy(m_words.data(), bytes.data(), bytes.size());
    }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(m_words.data()); }
    std::vector<uint32_t> m_words;
    uint32_t m_size;
};

void PutWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    // Copied with memcpy because the offset in a byte vector need not be aligned. The caller has
    // to keep offset + 4 within the entry.
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

void PutFloat(std::vector<uint8_t>& bytes, size_t offset, float value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

/// Byte offset of stored point `point`, component `axis`, of occluder `index`.
size_t PointOffset(uint32_t index, int point, int axis)
{
    // Counts points as they are stored, which is not the outline order. Occluder 1, point 3, y
    // lies at 32 + 64 + 48 + 4 = 148.
    return OccluderData::kHeaderBytes + index * OccluderData::kRecordBytes + size_t(point) * 16 + size_t(axis) * 4;
}
} // namespace

TEST(OccluderDataTests, AWrittenSetReadsBackWithItsCornersInOutlineOrder)
{
    const OccluderSetSpec spec = TwoQuads();
    const AlignedEntry entry(Entry(spec));
    ASSERT_EQ(entry.m_size, OccluderData::kHeaderBytes + 2 * OccluderData::kRecordBytes);
    // The same bytes are read under each accepted version. The version alone decides whether the
    // header also counts as bounds: 2 has none, 4 and 5 do.
    for (uint8_t version : {uint8_t(2), uint8_t(4), uint8_t(5)})
    {
        OccluderEntry read;
        ASSERT_EQ(OccluderData::Read(entry.Data(), entry.m_size, version, read), EOccluderData_Ok);
        ASSERT_EQ(read.m_count, 2u);
        EXPECT_EQ(read.m_bounds, version == 2 ? nullptr : entry.Data()) << "version " << int(version);
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(read.m_occluders), entry.Data() + OccluderData::kHeaderBytes)
            << "read in place";
        for (uint32_t i = 0; i < 2; ++i)
        {
            Vector4 corners[4];
            // Puts the stored order back into outline order, so the corners can be compared one by
            // one with the spec.
            OccluderData::OutlineCorners(read.m_occluders[i], corners);
            for (int c = 0; c < 4; ++c)
            {
                EXPECT_EQ(corners[c].x, spec.m_outlines[i][c].x);
                EXPECT_EQ(corners[c].y, spec.m_outlines[i][c].y);
                EXPECT_EQ(corners[c].z, spec.m_outlines[i][c].z);
                EXPECT_EQ(corners[c].w, 1.0f);
            }
        }
    }
    // The file keeps the corners in the order 0, 1, 3, 2: the second stored point is corner 1,
    // the third is corner 3.
    float stored = 0.0f;
    std::memcpy(&stored, entry.Data() + PointOffset(0, 2, 0), sizeof(stored));
    // This is the check that tells the orders apart: corner 3 has x = -3, while corner 2, which an
    // unswapped file would hold here, has x = 2. Their y is 4 in both.
    EXPECT_EQ(stored, spec.m_outlines[0][3].x);
    std::memcpy(&stored, entry.Data() + PointOffset(0, 2, 1), sizeof(stored));
    EXPECT_EQ(stored, spec.m_outlines[0][3].y);
}

namespace
{
struct DamagedCase
{
    const char* m_name;
    // A plain function pointer, so the damaging lambdas cannot capture anything. Each gets a sound
    // entry of two quads, 160 bytes long.
    void (*m_damage)(std::vector<uint8_t>& bytes);
    uint8_t m_version;
    EOccluderData m_expected;
};

// The first case claims 3 records, which need 32 + 3 × 64 = 224 bytes of the 160 there. In
// LastRecordCutShort the count is right, but 159 bytes remain.
const DamagedCase kDamagedCases[] = {
    {"CountOneTooMany", [](std::vector<uint8_t>& b) { PutWord(b, OccluderData::kCountOffset, 3); }, 5,
     EOccluderData_CountTooLarge},
    // 32 + 64 × 2^26 wraps to 32 in 32 bits.
    {"CountWrappingTo32Bits", [](std::vector<uint8_t>& b) { PutWord(b, OccluderData::kCountOffset, 0x04000000u); },
     5, EOccluderData_CountTooLarge},
    {"CountAllOnes", [](std::vector<uint8_t>& b) { PutWord(b, OccluderData::kCountOffset, 0xFFFFFFFFu); }, 4,
     EOccluderData_CountTooLarge},
    {"ShorterThanTheHeader", [](std::vector<uint8_t>& b) { b.resize(OccluderData::kHeaderBytes - 1); }, 5,
     EOccluderData_TooShort},
    {"LastRecordCutShort", [](std::vector<uint8_t>& b) { b.pop_back(); }, 2, EOccluderData_CountTooLarge},
    {"NaNCorner",
     [](std::vector<uint8_t>& b) { PutFloat(b, PointOffset(1, 3, 1), std::numeric_limits<float>::quiet_NaN()); }, 5,
     EOccluderData_NotFinite},
    {"InfiniteCorner",
     [](std::vector<uint8_t>& b) { PutFloat(b, PointOffset(0, 0, 2), -std::numeric_limits<float>::infinity()); }, 4,
     EOccluderData_NotFinite},
    {"NaNInW",
     [](std::vector<uint8_t>& b) { PutFloat(b, PointOffset(0, 1, 3), std::numeric_limits<float>::quiet_NaN()); }, 5,
     EOccluderData_NotFinite},
    {"CornersOverflowingTheArea",
     [](std::vector<uint8_t>& b) {
         // Each corner is finite, as a float reaches about 3.4e38, but the products of the area
         // calculation pass that limit. Testing the coordinates alone would let this quad through.
         PutFloat(b, PointOffset(0, 1, 0), 3e38f);
         PutFloat(b, PointOffset(0, 2, 1), 3e38f);
     },
     5, EOccluderData_NotFinite},
    // All four corners on one line: the outline has no area.
    {"QuadOnALine",
     [](std::vector<uint8_t>& b) {
         // The points get x = 0, 1, 2, 3 with y = 0 and share their z. They are all different, so
         // comparing corners for equality would not find this case.
         for (int point = 0; point < 4; ++point)
         {
             PutFloat(b, PointOffset(1, point, 0), float(point));
             PutFloat(b, PointOffset(1, point, 1), 0.0f);
         }
     },
     5, EOccluderData_Degenerate},
    {"QuadCollapsedToAPoint",
     [](std::vector<uint8_t>& b) {
         // The fourth component is left alone and stays finite, so the missing area is what gets
         // reported.
         for (int point = 0; point < 4; ++point)
             for (int axis = 0; axis < 3; ++axis)
                 PutFloat(b, PointOffset(0, point, axis), 7.0f);
     },
     2, EOccluderData_Degenerate},
    {"Version0", [](std::vector<uint8_t>&) {}, 0, EOccluderData_UnknownVersion},
    {"Version1", [](std::vector<uint8_t>&) {}, 1, EOccluderData_UnknownVersion},
    {"Version3", [](std::vector<uint8_t>&) {}, 3, EOccluderData_UnknownVersion},
    {"Version6", [](std::vector<uint8_t>&) {}, 6, EOccluderData_UnknownVersion},
};

class OccluderDataDamagedTests : public testing::TestWithParam<DamagedCase>
{
};
} // namespace

TEST_P(OccluderDataDamagedTests, IsRefusedWithItsReasonAndNothingTaken)
{
    std::vector<uint8_t> bytes = Entry(TwoQuads());
    GetParam().m_damage(bytes);
    // Built after the damage, because some cases change the length and m_size has to follow.
    const AlignedEntry entry(bytes);
    OccluderEntry read;
    // A value that no entry here has, so the 0 below proves that a refusal clears the result too.
    read.m_count = 99;
    EXPECT_EQ(OccluderData::Read(entry.Data(), entry.m_size, GetParam().m_version, read), GetParam().m_expected)
        << OccluderData::DescribeResult(GetParam().m_expected);
    EXPECT_EQ(read.m_count, 0u);
    EXPECT_EQ(read.m_occluders, nullptr);
    EXPECT_EQ(read.m_bounds, nullptr);
}

// The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, OccluderDataDamagedTests, testing::ValuesIn(kDamagedCases),
                         [](const testing::TestParamInfo<DamagedCase>& entry) { return std::string(entry.param.m_name); });

TEST(OccluderDataTests, EmptySetsAndMisplacedDataAreHandled)
{
    OccluderSetSpec empty;
    const AlignedEntry entry(Entry(empty));
    OccluderEntry read;
    // A set without outlines is valid: its header is still read and still gives bounds.
    ASSERT_EQ(OccluderData::Read(entry.Data(), entry.m_size, 5, read), EOccluderData_Ok);
    EXPECT_EQ(read.m_count, 0u);
    EXPECT_EQ(read.m_occluders, nullptr) << "no record lies past the header";
    EXPECT_NE(read.m_bounds, nullptr);
    // The stated size would hold a header, so it is the null pointer that is refused.
    EXPECT_EQ(OccluderData::Read(nullptr, 64, 5, read), EOccluderData_TooShort);
    const AlignedEntry full(Entry(TwoQuads()));
    // One byte past a word boundary is no place to read floats from. The size shrinks by one as
    // well, so the range still ends with the entry.
    EXPECT_EQ(OccluderData::Read(full.Data() + 1, full.m_size - 1, 5, read), EOccluderData_Misaligned);
}

TEST(OccluderSetWriterTests, RefusesOutlinesTheGameWouldRefuse)
{
    std::vector<uint8_t> bytes;
    std::string error;
    OccluderSetSpec spec = TwoQuads();
    spec.m_outlines[1][2].y = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(OccluderSetWriter::Write(spec, bytes, error));
    EXPECT_NE(error.find("not finite"), std::string::npos) << error;
    // Starts again from a sound spec, so the flat outline is the one fault left to report.
    spec = TwoQuads();
    // With x0 equal to x1 the quad has no width and so no area, although its coordinates are all
    // finite.
    spec.m_outlines[0] = OutlineQuad(1.0f, 1.0f, 0.0f, 4.0f, -10.0f);
    EXPECT_FALSE(OccluderSetWriter::Write(spec, bytes, error));
    EXPECT_NE(error.find("area"), std::string::npos) << error;
    // Neither refusal left bytes in the output.
    EXPECT_TRUE(bytes.empty());
}

namespace
{
/// An image archive of "OCGD" and other entries, attached in place.
class OccluderSetAttachTests : public testing::Test
{
protected:
    struct Spec
    {
        uint32_t m_tag;
        uint8_t m_version;
        std::vector<uint8_t> m_bytes;
    };

    // Returns void because the ASSERT macros need it. A failed ASSERT leaves this function but
    // does not stop the test that called it.
    void Attach(const std::vector<Spec>& entries)
    {
        ChunkArchiveWriter writer(EChunkLayout_Image);
        for (const Spec& entry : entries)
            ASSERT_TRUE(writer.AddEntry(entry.m_tag, entry.m_version, entry.m_bytes.data(), uint32_t(entry.m_bytes.size())));
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(writer.Write(bytes, error)) << error;
        // Rounds up to whole blocks of 16 bytes: an archive of 100 bytes takes 7 blocks. The exact
        // byte count still goes to AttachImage.
        m_image.assign((bytes.size() + 15) / 16, {});
        std::memcpy(m_image.data(), bytes.data(), bytes.size());
        ASSERT_TRUE(m_archive.AttachImage(m_image.data(), bytes.size()));
    }

    // The alignment gives the vector's storage a 16-byte boundary, which a vector of bytes would
    // not promise.
    struct alignas(16) Block
    {
        uint8_t m_bytes[16];
    };
    // The archive reads from this memory and the set points into it. Being declared first, it is
    // destroyed last.
    std::vector<Block> m_image;
    ChunkArchive m_archive;
    OccluderSet m_set;
};
} // namespace

TEST_F(OccluderSetAttachTests, TakesTheEntryInPlaceWithBoundsFromVersionsFourAndFive)
{
    const std::vector<uint8_t> bytes = Entry(TwoQuads());
    Attach({{ChunkKind::kOccluders, 2, bytes}, {ChunkKind::kOccluders, 4, bytes}, {ChunkKind::kOccluders, 5, bytes}});
    EXPECT_EQ(m_set.GetTag(), fourCC("OCGD"));
    // Holds before any entry is attached: the set does not wait for its data.
    EXPECT_TRUE(m_set.IsReady());
    for (uint32_t index = 0; index < 3; ++index)
    {
        m_set.AttachChunk(m_archive, index);
        uint32_t count = 0;
        const OccluderRecord* occluders = nullptr;
        m_set.GetOccluders(count, occluders);
        EXPECT_EQ(count, 2u);
        // The records are used where they lie in the archive's memory, not copied, so that memory
        // has to outlive the attachment.
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(occluders), m_archive.EntryData(index) + OccluderData::kHeaderBytes);
        // Filled with a value that the bounds do not contain, so the checks below show that a
        // refused GetBounds leaves the array untouched.
        float bounds[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
        const bool withBounds = m_archive.EntryVersion(index) != 2;
        EXPECT_EQ(m_set.GetBounds(bounds), withBounds) << "entry version " << int(m_archive.EntryVersion(index));
        EXPECT_EQ(bounds[0], withBounds ? 120.5f : -1.0f);
        EXPECT_EQ(bounds[2], withBounds ? -64.25f : -1.0f);
        // Each round ends with an empty set, so the next version's result cannot come from the
        // entry before.
        m_set.DetachChunk();
        m_set.GetOccluders(count, occluders);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(occluders, nullptr);
        EXPECT_FALSE(m_set.GetBounds(bounds));
    }
}

namespace
{
// The report hook is a plain function pointer without a context, so the messages have to go to a
// variable outside the test.
std::vector<std::string> s_reports;

void KeepReport(const char* message)
{
    s_reports.emplace_back(message);
}
} // namespace

TEST_F(OccluderSetAttachTests, OtherTagsVersionsAndDamagedEntriesChangeNothing)
{
    s_reports.clear();
    ForgetDataReports();
    const DataReportHook previousHook = SetDataReportHook(&KeepReport);
    const std::vector<uint8_t> bytes = Entry(TwoQuads());
    std::vector<uint8_t> damaged = bytes;
    // The record size, 32 + 64 × 2^26, wraps to 32 in 32 bits, so a check in that width would
    // accept this count.
    PutWord(damaged, OccluderData::kCountOffset, 0x04000000u);
    // By index: another tag, an unknown version, a damaged entry and a sound one. The loop offers
    // the first three, and the sound one waits for the end.
    Attach({{fourCC("OCGE"), 5, bytes}, {ChunkKind::kOccluders, 3, bytes}, {ChunkKind::kOccluders, 5, damaged},
            {ChunkKind::kOccluders, 4, bytes}});
    for (uint32_t index = 0; index < 3; ++index)
    {
        m_set.AttachChunk(m_archive, index);
        // A value other than 0, so the check shows that the set wrote the count itself.
        uint32_t count = 7;
        const OccluderRecord* occluders = nullptr;
        m_set.GetOccluders(count, occluders);
        float bounds[4];
        EXPECT_EQ(count, 0u) << "entry " << index;
        EXPECT_FALSE(m_set.GetBounds(bounds));
    }
    EXPECT_EQ(m_set.GetLastResult(), EOccluderData_CountTooLarge);
    // The hook is put back before the ASSERT below, which could end the test early. The two
    // attachments at the end therefore add nothing to s_reports.
    SetDataReportHook(previousHook);
    ForgetDataReports();
    // The unknown version and the damaged entry are reported; another tag is not this set's business.
    ASSERT_EQ(s_reports.size(), 2u);
    EXPECT_NE(s_reports[0].find("unknown entry version"), std::string::npos) << s_reports[0];
    EXPECT_NE(s_reports[1].find("occluder count runs past the entry"), std::string::npos) << s_reports[1];
    // A set holding a sound entry keeps it when a damaged one is offered.
    m_set.AttachChunk(m_archive, 3);
    // The damaged entry comes second on purpose: its refusal must not detach what the set already
    // holds.
    m_set.AttachChunk(m_archive, 2);
    uint32_t count = 0;
    const OccluderRecord* occluders = nullptr;
    m_set.GetOccluders(count, occluders);
    EXPECT_EQ(count, 2u);
    // The pointer still leads to entry 3, so the old records were kept and not replaced by those
    // of entry 2.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(occluders), m_archive.EntryData(3) + OccluderData::kHeaderBytes);
}
