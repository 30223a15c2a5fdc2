/*
 * Checks how lights near the camera are gathered from placed records and turned into lighting at a
 * point. The tests write packed street light and light box records into a list in memory, which
 * answers the gatherer's queries by class and ground circle. UpdateAt gives the camera position,
 * SetAmbient the ambient colour and the day or night state, and a sample then combines the
 * gathered lights with any transient ones. Results depend on the last camera position and night
 * state, so the tests set what they need before they sample.
 */
#include "effects/world/StreetLightGatherer.h"
#include "world/static/PackedEntityRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
/// Placed records held in memory, visited by class and ground circle.
class RecordList final : public PlacedLightSource
{
public:
    void AddStreetLight(const Vector4& position, uint32_t type, float red, float green, float blue)
    {
        // The record starts zeroed at the full size of its class and is filled through its own
        // setters, so the gatherer reads real packed data.
        std::vector<uint8_t> bytes(PackedEntityRecord::GetSize(StreetLightGatherer::kStreetLightClass), 0);
        auto* record = reinterpret_cast<PackedEntityRecord*>(bytes.data());
        record->SetEntityClass(StreetLightGatherer::kStreetLightClass);
        record->SetTypeId(type);
        record->SetPosition(position, false);
        const uint16_t colour = PackedEntityPayload::PackRgb565(red, green, blue);
        // Copied as bytes, because an offset into a byte buffer need not be aligned for a
        // uint16_t.
        std::memcpy(bytes.data() + StreetLightGatherer::kStreetLightColourOffset, &colour, sizeof(colour));
        m_records.push_back(bytes);
    }
    void AddLightBox(const Vector4& position, float halfSize, float red, float green, float blue)
    {
        std::vector<uint8_t> bytes(PackedEntityRecord::GetSize(StreetLightGatherer::kLightBoxClass), 0);
        auto* record = reinterpret_cast<PackedEntityRecord*>(bytes.data());
        record->SetEntityClass(StreetLightGatherer::kLightBoxClass);
        record->SetPosition(position, false);
        // The half size travels as the length of the three axis rows: a half size of 4 gives rows
        // of length 4, a box reaching 4 m from its centre each way. The position is stored
        // separately, so the fourth row stays as it is.
        Matrix44 scaled = Matrix44::Identity();
        for (int i = 0; i < 3; ++i)
            scaled.m_rows[i] = scaled.m_rows[i].Scale3(halfSize);
        PackedOrientation orientation{};
        orientation.SetRotationAndExtents(scaled);
        std::memcpy(bytes.data() + StreetLightGatherer::kLightBoxOrientationOffset, &orientation, sizeof(orientation));
        const uint16_t colour = PackedEntityPayload::PackRgb565(red, green, blue);
        std::memcpy(bytes.data() + StreetLightGatherer::kLightBoxColourOffset, &colour, sizeof(colour));
        m_records.push_back(bytes);
    }
    // Walks the records in the order they were added. Height plays no part in the distance, a
    // record exactly on the circle counts, and the visitor receives the squared distance.
    void Visit(const EntityCircleQuery& query, EntityRecordVisitor& visitor) override
    {
        for (const std::vector<uint8_t>& bytes : m_records)
        {
            const auto* record = reinterpret_cast<const PackedEntityRecord*>(bytes.data());
            if (record->GetEntityClass() != query.m_entityClass)
                continue;
            // The distance comes from the position as unpacked from the record, not from the one
            // the test passed in.
            const Vector4 at = record->GetPosition();
            const float d2 = (at.x - query.m_x) * (at.x - query.m_x) + (at.z - query.m_z) * (at.z - query.m_z);
            if (d2 <= query.m_radius * query.m_radius)
                visitor.Visit(bytes.data(), d2);
        }
    }

private:
    std::vector<std::vector<uint8_t>> m_records;
};

class LightGathererTest : public testing::Test
{
protected:
    LightGathererTest() { m_gatherer.SetSource(&m_records); }

    LightSample SampleAt(const Vector4& position)
    {
        Vector4 ambient;
        LightSample sample;
        m_gatherer.GatherAt(position, ambient, sample);
        return sample;
    }

    RecordList m_records;
    StreetLightGatherer m_gatherer;
};

TEST(LightFalloffTest, ALightOfRadiusFifteenFallsFromItsBrightnessAtTheCentreToNothingAtItsRadius)
{
    TransientLight light;
    light.m_brightness = 15.0f;
    StreetLightGatherer::SetFalloff(light, 15.0f);
    EXPECT_NEAR(StreetLightGatherer::Strength(light, 0.0f), 15.0f, 1e-4f);
    EXPECT_NEAR(StreetLightGatherer::Strength(light, 15.0f), 0.0f, 1e-4f);
    EXPECT_GT(StreetLightGatherer::Strength(light, 5.0f), StreetLightGatherer::Strength(light, 10.0f));
    // Beyond the radius the strength has to be exactly zero, without tolerance, so the curve must
    // be cut off there rather than run on below or above zero.
    EXPECT_EQ(StreetLightGatherer::Strength(light, 15.5f), 0.0f);
}

TEST_F(LightGathererTest, ByDayOnlyTheDaytimeTypeShinesAndANightChangeRebuildsTheCache)
{
    m_records.AddStreetLight({4.0f, 4.0f, 4.0f, 1.0f}, 401, 1.0f, 0.9f, 0.7f);
    m_records.AddStreetLight({-8.0f, 4.0f, 4.0f, 1.0f}, StreetLightGatherer::kDaytimeLightType, 1.0f, 1.0f, 1.0f);
    m_gatherer.UpdateAt({0.0f, 1.0f, 0.0f, 1.0f});
    // No ambient has been set yet, so this is the starting state, which counts as day: type 401 is
    // left out.
    ASSERT_EQ(m_gatherer.GetStreetLightCount(), 1);
    EXPECT_FLOAT_EQ(m_gatherer.GetStreetLight(0).m_position.x, -8.0f);
    (void)SampleAt({2.0f, 1.0f, 2.0f, 1.0f});
    // The sample was taken only to fill the cache. Without a filled cell, the empty cache after
    // the night change would prove nothing.
    EXPECT_GT(m_gatherer.GetCachedCellCount(), 0);
    const uint32_t daySignature = m_gatherer.GetSignature();

    m_gatherer.SetAmbient({0.1f, 0.1f, 0.2f, 1.0f}, true);
    EXPECT_EQ(m_gatherer.GetCachedCellCount(), 0) << "the night change empties the cache";
    // Both lights are there without another UpdateAt, so the night change itself has to gather
    // again around the last camera position.
    EXPECT_EQ(m_gatherer.GetStreetLightCount(), 2);
    EXPECT_NE(m_gatherer.GetSignature(), daySignature);
    // The same night again changes nothing but the colour.
    (void)SampleAt({2.0f, 1.0f, 2.0f, 1.0f});
    const int32_t cached = m_gatherer.GetCachedCellCount();
    m_gatherer.SetAmbient({0.2f, 0.1f, 0.2f, 1.0f}, true);
    EXPECT_EQ(m_gatherer.GetCachedCellCount(), cached);
    EXPECT_FLOAT_EQ(m_gatherer.GetAmbientColour().x, 0.2f);
}

TEST_F(LightGathererTest, UnderAStreetLightAtNightAPointIsLitAndFortyMetresAwayItIsNot)
{
    m_records.AddStreetLight({0.0f, 6.0f, 0.0f, 1.0f}, 401, 1.0f, 0.9f, 0.7f);
    // Type 401 does not shine by day, so the night state is needed for the lamp, 5.5 m above the
    // first point, to light it.
    m_gatherer.SetAmbient({0.1f, 0.1f, 0.2f, 1.0f}, true);
    m_gatherer.UpdateAt({0.0f, 2.0f, 10.0f, 1.0f});
    DrawLightInstance under;
    DrawLightInstance away;
    m_gatherer.FillInstanceLighting({0.0f, 0.5f, 0.0f, 1.0f}, under);
    m_gatherer.FillInstanceLighting({40.0f, 0.5f, 0.0f, 1.0f}, away);
    EXPECT_GT(under.m_colour.x, 0.5f);
    // The direction runs from the light to the point, so a lamp overhead gives a negative y.
    EXPECT_LT(under.m_direction.y, -0.5f) << "the light comes from above";
    EXPECT_EQ(away.m_colour.x, 0.0f);
    EXPECT_FLOAT_EQ(under.m_ambientColour.z, 0.2f);
}

TEST_F(LightGathererTest, FiftyFiveMetresFromTheCameraGivesHalfTheSample)
{
    m_records.AddStreetLight({56.0f, 4.0f, 0.0f, 1.0f}, StreetLightGatherer::kDaytimeLightType, 1.0f, 1.0f, 1.0f);
    const Vector4 point{55.0f, 2.0f, 1.0f, 1.0f};
    // Along x the camera is 27 m from the point here and 55 m at the next update. The light keeps
    // its distance to the point, so only the camera's distance can change the sample.
    m_gatherer.UpdateAt({28.0f, 2.0f, 0.0f, 1.0f});
    const LightSample inside = SampleAt(point);
    // With a sample of zero the half checked below would also be zero and the comparison would
    // pass for nothing.
    ASSERT_GT(inside.m_intensity, 0.0f);
    m_gatherer.UpdateAt({0.0f, 2.0f, 0.0f, 1.0f});
    const LightSample edge = SampleAt(point);
    EXPECT_NEAR(edge.m_intensity, 0.5f * inside.m_intensity, 1e-4f);
    EXPECT_NEAR(edge.m_colour.x, 0.5f * inside.m_colour.x, 1e-4f);
    // Past the window nothing is sampled.
    EXPECT_EQ(SampleAt({61.0f, 2.0f, 1.0f, 1.0f}).m_intensity, 0.0f);
}

TEST_F(LightGathererTest, ATwentyFirstTransientLightReplacesTheWeakestAndItsHandleDies)
{
    m_gatherer.UpdateAt({0.0f, 0.0f, 0.0f, 1.0f});
    std::vector<TransientLightHandle> handles;
    // All lights share the camera's position, so brightness sets them apart: number 7 has 1, the
    // others 10 and up, which makes 7 the weakest.
    for (int i = 0; i < StreetLightGatherer::kMaxTransientLights; ++i)
        handles.push_back(m_gatherer.AddTransientLight({0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f},
                                                       float(i == 7 ? 1 : 10 + i), 5.0f, 0.0f));
    const TransientLightHandle added =
        m_gatherer.AddTransientLight({1.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, 30.0f, 5.0f, 0.0f);
    ASSERT_TRUE(added.IsValid());
    EXPECT_EQ(added.m_entry, handles[7].m_entry);
    // The old and the new handle name the same entry, so an entry alone does not make a handle
    // valid: reusing it has to end the old handle.
    EXPECT_FALSE(handles[7].IsValid());
    for (int i = 0; i < StreetLightGatherer::kMaxTransientLights; ++i)
        EXPECT_TRUE(i == 7 || handles[i].IsValid()) << i;
    m_gatherer.ReleaseLight(added);
    // The handle is const, so the release shows through what it refers to and not through a change
    // to the handle.
    EXPECT_FALSE(added.IsValid());
}

TEST_F(LightGathererTest, TransientLightsFadeOverTheirSecondsOrLastUntilReleased)
{
    m_gatherer.UpdateAt({0.0f, 0.0f, 0.0f, 1.0f});
    // A radius of zero or less is refused with an invalid handle.
    EXPECT_FALSE(m_gatherer.AddTransientLight({}, {1, 1, 1, 1}, 4.0f, 0.0f, 1.0f).IsValid());
    EXPECT_FALSE(m_gatherer.AddTransientLight({}, {1, 1, 1, 1}, 4.0f, -2.0f, 1.0f).IsValid());
    // The last argument is the life in seconds: 1 lets the light run out, -1 keeps it at full
    // brightness until it is released.
    const TransientLightHandle brief = m_gatherer.AddTransientLight({0, 0, 0, 1}, {1, 1, 1, 1}, 4.0f, 5.0f, 1.0f);
    const TransientLightHandle lasting = m_gatherer.AddTransientLight({0, 0, 0, 1}, {1, 1, 1, 1}, 4.0f, 5.0f, -1.0f);
    EXPECT_GT(SampleAt({1.0f, 0.0f, 0.0f, 1.0f}).m_intensity, 0.0f);
    // One update more than the 120 that make up a second, so the brief light is past its end.
    for (int step = 0; step < 121; ++step)
        m_gatherer.UpdateAt({0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_FALSE(brief.IsValid());
    EXPECT_TRUE(lasting.IsValid());
    EXPECT_FLOAT_EQ(lasting.m_entry->m_brightness, 4.0f);
}

TEST_F(LightGathererTest, ALightBoxColoursTheAmbientOfWhatItHolds)
{
    m_records.AddLightBox({20.0f, 2.0f, 20.0f, 1.0f}, 4.0f, 1.0f, 0.0f, 0.0f);
    m_gatherer.SetAmbient({0.2f, 0.2f, 0.2f, 1.0f}, false);
    m_gatherer.UpdateAt({0.0f, 0.0f, 0.0f, 1.0f});
    // The box reaches from 16 to 24 on x. The three points below lie at 21, well inside, at 24, on
    // its face, and at 30, outside, where the ambient has to be the plain 0.2 again.
    ASSERT_EQ(m_gatherer.GetLightBoxCount(), 1);
    Vector4 ambient;
    LightSample sample;
    m_gatherer.GatherAt({21.0f, 2.0f, 20.0f, 1.0f}, ambient, sample);
    EXPECT_NEAR(ambient.x, 1.0f, 0.02f);
    EXPECT_NEAR(ambient.y, 0.0f, 0.02f);
    // At the edge a share of the box's colour.
    m_gatherer.GatherAt({24.0f, 2.0f, 20.0f, 1.0f}, ambient, sample);
    // The bounds lie between the plain ambient of 0.2 and the box's 1.0, so neither no share nor
    // the full colour passes.
    EXPECT_GT(ambient.x, 0.25f);
    EXPECT_LT(ambient.x, 0.95f);
    m_gatherer.GatherAt({30.0f, 2.0f, 20.0f, 1.0f}, ambient, sample);
    EXPECT_FLOAT_EQ(ambient.x, 0.2f);
}
} // namespace
