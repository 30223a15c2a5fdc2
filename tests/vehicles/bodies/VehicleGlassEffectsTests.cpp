// The glass effects of the running game: the puff, sparks and shard spray the glass code asks for,
// each taken from the effects manager the vehicles' drawing uses, and nothing when the manager has
// none to give.
#include "vehicles/bodies/VehicleDrawServices.h"
#include "vehicles/bodies/VehicleGlassEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

namespace
{
// Keeps the arguments of the last start and counts the starts, so a test can check both what
// reached the effect and how often.
class GlassFxPuff final : public BulletImpactEffect
{
public:
    void SetSurfaceType(uint32_t surface) override { m_surface = int32_t(surface); }
    bool Start(float x, float y, float z, float dx, float dy, float dz) override
    {
        m_point = Vector4{x, y, z, 1.0f};
        m_direction = Vector4{dx, dy, dz, 0.0f};
        ++m_starts;
        return true;
    }
    // Holds -1 until a surface is set, which tells an effect that was never given one from an
    // effect given surface 0.
    int32_t m_surface = -1;
    Vector4 m_point;
    Vector4 m_direction;
    int32_t m_starts = 0;
};

class GlassFxSparks final : public SparksEffect
{
public:
    bool Start(float x, float y, float z, float dx, float dy, float dz, float w) override
    {
        m_point = Vector4{x, y, z, 1.0f};
        m_direction = Vector4{dx, dy, dz, 0.0f};
        m_spread = w;
        ++m_bursts;
        return true;
    }
    Vector4 m_point;
    Vector4 m_direction;
    float m_spread = 0.0f;
    int32_t m_bursts = 0;
};

// An empty corner list means the spray was never started, since Start fills it with four points;
// the skip test relies on this in place of a counter.
class GlassFxSpray final : public DetachedPartEffect
{
public:
    void SetIntensity(float intensity) override { m_intensity = intensity; }
    bool Start(const Vector4& a, const Vector4& b, const Vector4& c, const Vector4& d, float dx, float dy,
               float dz) override
    {
        m_corners = {a, b, c, d};
        m_direction = Vector4{dx, dy, dz, 0.0f};
        return true;
    }
    float m_intensity = -1.0f;
    std::vector<Vector4> m_corners;
    Vector4 m_direction;
};

/// An effects manager with one effect of each kind to give, or none while `m_empty` is set.
class GlassFxManager final : public VisualEffectsManager
{
public:
    // The pointers lead to the manager's own members, so the manager must outlive their use, and
    // repeated requests hand out the same object with its counts added up.
    BulletImpactEffect* AcquireBulletImpactEffect() override { return m_empty ? nullptr : &m_puff; }
    SparksEffect* AcquireSparksEffect() override { return m_empty ? nullptr : &m_sparks; }
    DetachedPartEffect* AcquireDetachedPartEffect() override { return m_empty ? nullptr : &m_spray; }

    bool m_empty = false;
    GlassFxPuff m_puff;
    GlassFxSparks m_sparks;
    GlassFxSpray m_spray;
};

class GlassFxFixture : public testing::Test
{
protected:
    // The member manager is already built when the constructor body runs, so its address can be
    // registered here.
    GlassFxFixture() { VehicleDrawServices::Set({&m_manager, nullptr, nullptr, nullptr}); }
    // The body runs before m_manager is destroyed, so the services drop the pointer while it is
    // still valid.
    ~GlassFxFixture() override { VehicleDrawServices::Reset(); }

    GlassFxManager m_manager;
};

// Compares x, y and z and leaves w out, which is why the shard test checks the w of its corners
// separately.
bool GlassFxNear(const Vector4& a, const Vector4& b)
{
    return std::abs(a.x - b.x) < 1e-6f && std::abs(a.y - b.y) < 1e-6f && std::abs(a.z - b.z) < 1e-6f;
}
} // namespace

TEST_F(GlassFxFixture, WithoutGlassEffectsSetTheGameUsesTheEffectsManagers)
{
    // Null selects the effects backed by the manager; setting it here keeps the test independent
    // of effects an earlier test may have set.
    SetVehicleGlassEffects(nullptr);
    VehicleGlassEffects* const effects = GetVehicleGlassEffects();
    ASSERT_NE(effects, nullptr);
    const Vector4 point{1.0f, 2.0f, 3.0f, 1.0f};
    const Vector4 normal{0.0f, 0.0f, 1.0f, 0.0f};

    effects->StartGlassPuff(point, normal);
    EXPECT_EQ(m_manager.m_puff.m_starts, 1);
    EXPECT_EQ(m_manager.m_puff.m_surface, BulletImpactEffect::kSurfaceGlass);
    EXPECT_TRUE(GlassFxNear(m_manager.m_puff.m_point, point));
    EXPECT_TRUE(GlassFxNear(m_manager.m_puff.m_direction, normal));

    EXPECT_TRUE(effects->StartSparks(point, normal, 1.0f));
    EXPECT_EQ(m_manager.m_sparks.m_bursts, 1);
    EXPECT_FLOAT_EQ(m_manager.m_sparks.m_spread, 1.0f);
    EXPECT_TRUE(GlassFxNear(m_manager.m_sparks.m_point, point));
    EXPECT_TRUE(GlassFxNear(m_manager.m_sparks.m_direction, normal));
}

TEST_F(GlassFxFixture, AShardSprayBurstsFromTheFourCornersOfThePaneQuad)
{
    const Vector4 centre{0.0f, 1.0f, 2.0f, 1.0f};
    const Vector4 axisA{0.2f, 0.0f, 0.0f, 0.0f};
    const Vector4 axisB{0.0f, 0.1f, 0.0f, 0.0f};
    // The speed of 5 must not reach the effect: the recorded direction is expected to be (0, 0,
    // 1), the velocity cut to unit length.
    const Vector4 velocity{0.0f, 0.0f, 5.0f, 0.0f};
    ASSERT_TRUE(GetVehicleGlassEffects()->StartShardSpray(2.5f, centre, axisA, axisB, velocity));
    EXPECT_FLOAT_EQ(m_manager.m_spray.m_intensity, 2.5f);
    // Stops the test on a wrong count, because the loop below indexes four corners. The axes are
    // half edges: the first corner is centre + A + B = (0 + 0.2, 1 + 0.1, 2) = (0.2, 1.1, 2), and
    // the second takes B away instead, giving y = 0.9.
    ASSERT_EQ(m_manager.m_spray.m_corners.size(), 4u);
    // In turn round the quad: each corner is a neighbour of the next.
    const Vector4 expected[4] = {{0.2f, 1.1f, 2.0f, 1.0f}, {0.2f, 0.9f, 2.0f, 1.0f}, {-0.2f, 0.9f, 2.0f, 1.0f},
                                 {-0.2f, 1.1f, 2.0f, 1.0f}};
    for (int corner = 0; corner < 4; ++corner)
    {
        EXPECT_TRUE(GlassFxNear(m_manager.m_spray.m_corners[size_t(corner)], expected[corner])) << "corner " << corner;
        EXPECT_FLOAT_EQ(m_manager.m_spray.m_corners[size_t(corner)].w, 1.0f);
    }
    // The shards leave along the pane's velocity.
    EXPECT_TRUE(GlassFxNear(m_manager.m_spray.m_direction, Vector4{0.0f, 0.0f, 1.0f, 0.0f}));
}

TEST_F(GlassFxFixture, EffectsTheManagerCannotGiveAreSkipped)
{
    m_manager.m_empty = true;
    const Vector4 point{0.0f, 0.0f, 0.0f, 1.0f};
    const Vector4 normal{0.0f, 1.0f, 0.0f, 0.0f};
    GetVehicleGlassEffects()->StartGlassPuff(point, normal);
    EXPECT_FALSE(GetVehicleGlassEffects()->StartSparks(point, normal, 1.0f));
    EXPECT_FALSE(GetVehicleGlassEffects()->StartShardSpray(1.0f, point, normal, normal, normal));
    EXPECT_EQ(m_manager.m_puff.m_starts, 0);
    EXPECT_EQ(m_manager.m_sparks.m_bursts, 0);
    EXPECT_TRUE(m_manager.m_spray.m_corners.empty());
}

TEST_F(GlassFxFixture, GlassEffectsSetInPlaceOfTheManagersAreUsedUntilCleared)
{
    class NoGlassEffects final : public VehicleGlassEffects
    {
    public:
        void StartGlassPuff(const Vector4&, const Vector4&) override { ++m_puffs; }
        bool StartSparks(const Vector4&, const Vector4&, float) override { return false; }
        bool StartShardSpray(float, const Vector4&, const Vector4&, const Vector4&, const Vector4&) override
        {
            return false;
        }
        int32_t m_puffs = 0;
    } own;
    SetVehicleGlassEffects(&own);
    GetVehicleGlassEffects()->StartGlassPuff({0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
    // Also needed because own is a local: left in place, the pointer would dangle once the test
    // ends.
    SetVehicleGlassEffects(nullptr);
    GetVehicleGlassEffects()->StartGlassPuff({0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
    // One puff per counter shows that the first call went to the replacement alone and the second,
    // after clearing, to the manager alone.
    EXPECT_EQ(own.m_puffs, 1);
    EXPECT_EQ(m_manager.m_puff.m_starts, 1);
}
