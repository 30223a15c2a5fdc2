// The lamp and tree sprites and the signal lamps over a small world of placed records and PRJT
// meshes held by the test: what each pass keeps, how far glows fade, when the sprites rebuild,
// where a signal's lamp shows and when the signal buffer clears.
#include "effects/world/LightingSettings.h"
#include "effects/world/PlacedEntityWorld.h"
#include "effects/world/ProjectedSprites.h"
#include "effects/world/SignalLampSquares.h"
#include "tests/support/effects/PlacedRecordsWorld.h"
#include "render/core/RenderView.h"
#include "core/maths/PackedUnitVector.h"
#include "world/static/PackedEntityRecord.h"

#include "core/registry/ServiceTable.h"
#include "world/static/WorldProps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace
{
using FakeWorld = PlacedRecordsWorld;

constexpr uint32_t kRegionKey = PlacedRecordsWorld::kRegionKey;

// Sets the two opacities the sprites are tested with and leaves the rest of the settings at their
// defaults.
LightingSettings Mood(float streetLights, float trees = 1.0f)
{
    LightingSettings mood;
    mood.m_streetLightOpacity = streetLights;
    mood.m_treeShadowOpacity = trees;
    return mood;
}

class SpritesTest : public testing::Test
{
protected:
    // The numbers are triangles per mesh: mesh 0 has one triangle, or 3 vertices, and mesh 1 has
    // 170, or 510 vertices. The vertex counts expected in these tests follow from them.
    SpritesTest() { m_world.m_chunks[kRegionKey] = PrjtChunk(kRegionKey, {1, 170}); }
    void DrawOnce() { m_sprites.Draw(m_view); }

    // The sprites keep using this world, so it is declared first and destroyed last.
    FakeWorld m_world;
    ProjectedSprites m_sprites{m_world};
    RenderView m_view{RenderView::kTypeMain};
};

TEST_F(SpritesTest, StreetLightOpacityZeroHidesPoolsAndGlowsWhileTreesStay)
{
    m_world.AddTree(301, {5.0f, 0.0f, 5.0f, 1.0f}, 0);
    m_world.AddLight(401, {-5.0f, 0.0f, 5.0f, 1.0f});
    m_sprites.SetMoodValues(Mood(1.0f));
    DrawOnce();
    // One light gives the 3 vertices of its projected mesh as a pool and the 4 corners of a square
    // as its glow; the tree gives its mesh alone.
    EXPECT_EQ(m_sprites.GetCount(ProjectedSprites::EBuffer_Pools), 3u);
    EXPECT_EQ(m_sprites.GetCount(ProjectedSprites::EBuffer_Glows), 4u);
    EXPECT_EQ(m_sprites.GetCount(ProjectedSprites::EBuffer_Trees), 3u);
    const DynamicVertex& tree = m_sprites.GetVertex(ProjectedSprites::EBuffer_Trees, 0);
    // The mesh's first vertex has -127 on x, in steps of 10 / 255 m: 5 - 4.98 = about 0.02. The
    // same -127 gives the picture coordinate, (-127 + 51) / 102 = about -0.745.
    EXPECT_NEAR(tree.m_position.x, 5.0f - 127.0f * 10.0f / 255.0f, 1e-3f);
    EXPECT_NEAR(tree.m_u, (-127.0f + 51.0f) / 102.0f, 1e-6f) << "type 301 pictures scale 102, offset 51";

    m_sprites.SetMoodValues(Mood(0.0f));
    // A mood after the first does not rebuild the sprites by itself. Moving the camera makes the
    // next view do so, and without it the old pools would still be counted.
    m_world.m_camera.x += 1.0f;
    DrawOnce();
    EXPECT_EQ(m_sprites.GetCount(ProjectedSprites::EBuffer_Pools), 0u);
    EXPECT_EQ(m_sprites.GetCount(ProjectedSprites::EBuffer_Glows), 0u);
    EXPECT_EQ(m_sprites.GetCount(ProjectedSprites::EBuffer_Trees), 3u);
}

TEST_F(SpritesTest, Type403HasAPoolButNoGlowAnd404And405HaveNeither)
{
    const struct
    {
        uint32_t m_type;
        uint32_t m_pool;
        uint32_t m_glow;
    } cases[] = {{403, 3, 0}, {404, 0, 0}, {405, 0, 0}, {406, 3, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_type);
        m_world.m_records.clear();
        m_world.AddLight(c.m_type, {0.0f, 0.0f, 10.0f, 1.0f});
        // The camera moves on by a metre for each case, since a still one would keep the sprites
        // of the case before.
        m_world.m_camera.x += 1.0f;
        DrawOnce();
        EXPECT_EQ(m_sprites.GetCount(ProjectedSprites::EBuffer_Pools), c.m_pool);
        EXPECT_EQ(m_sprites.GetCount(ProjectedSprites::EBuffer_Glows), c.m_glow);
    }
    // A light whose visibility bit is set in its region's mask shows neither.
    m_world.m_records.clear();
    // The last two arguments are the mesh and the visibility bit. Type 401 would otherwise show
    // both a pool and a glow, so the zeros below come from the hidden bit alone.
    m_world.AddLight(401, {0.0f, 0.0f, 10.0f, 1.0f}, 0, 7);
    m_world.m_hidden.insert({kRegionKey, 7});
    m_world.m_camera.x += 1.0f;
    DrawOnce();
    EXPECT_EQ(m_sprites.GetCount(ProjectedSprites::EBuffer_Pools), 0u);
    EXPECT_EQ(m_sprites.GetCount(ProjectedSprites::EBuffer_Glows), 0u);
}

TEST_F(SpritesTest, AFarGlowFadesOverItsLastTwentyMetres)
{
    // 0xFFFF stands for no projected mesh, which leaves these lights with a glow only.
    m_world.AddLight(401, {190.0f, 0.0f, 0.0f, 1.0f}, 0xFFFF);
    m_world.AddLight(401, {0.0f, 0.0f, 180.0f, 1.0f}, 0xFFFF);
    m_sprites.SetMoodValues(Mood(0.8f));
    DrawOnce();
    ASSERT_EQ(m_sprites.GetCount(ProjectedSprites::EBuffer_Glows), 8u);
    EXPECT_EQ(m_sprites.GetCount(ProjectedSprites::EBuffer_Pools), 0u) << "no projected mesh";
    // The fade runs from 180 m to 200 m, so at 190 m it is (200 - 190) / 20 = 0.5, and with the
    // mood's opacity 0.8 * 0.5 = 0.4. Vertices 0 to 3 belong to the first light, 4 to 7 to the
    // second.
    EXPECT_NEAR(m_sprites.GetVertex(ProjectedSprites::EBuffer_Glows, 0).m_colour.w, 0.4f, 1e-3f) << "at 190 m: half";
    EXPECT_NEAR(m_sprites.GetVertex(ProjectedSprites::EBuffer_Glows, 4).m_colour.w, 0.8f, 1e-6f) << "at 180 m: full";
    const DynamicVertex& corner = m_sprites.GetVertex(ProjectedSprites::EBuffer_Glows, 0);
    EXPECT_NEAR(corner.m_position.x, 190.0f - 0.3f, 1e-3f) << "moved 0.3 m toward the camera";
    EXPECT_NEAR(std::fabs(corner.m_position.z), 4.0f, 1e-3f) << "half size 4 across";
}

TEST_F(SpritesTest, ATreeMeshTooBigForTheRestOfTheBufferEndsThePass)
{
    m_world.AddTree(303, {1.0f, 0.0f, 0.0f, 1.0f}, 0);
    // Mesh 1 brings 510 vertices between two small meshes. The third tree would fit behind the
    // first, so a count of 3 instead of 6 shows that the pass stops and does not skip.
    m_world.AddTree(303, {2.0f, 0.0f, 0.0f, 1.0f}, 1);
    m_world.AddTree(303, {3.0f, 0.0f, 0.0f, 1.0f}, 0);
    DrawOnce();
    EXPECT_EQ(m_sprites.GetCount(ProjectedSprites::EBuffer_Trees), 3u)
        << "510 vertices do not fit behind the first 3; the small one after is not reached";
}

TEST_F(SpritesTest, AMeshWhoseBaseHeightIsNoNumberIsLeftOut)
{
    // NaN is tested beside the infinities because it fails every ordered comparison: a check that
    // only asks whether a height is too great or too small lets it through.
    for (const float base : {std::nanf(""), INFINITY, -INFINITY})
    {
        SCOPED_TRACE(base);
        // Replaces the region's meshes with the same ones at the bad base height, which the tree
        // and the pool both depend on.
        m_world.m_chunks[kRegionKey] = PrjtChunk(kRegionKey, {1, 170}, base);
        m_world.m_records.clear();
        m_world.AddTree(301, {5.0f, 0.0f, 5.0f, 1.0f}, 0);
        m_world.AddLight(401, {-5.0f, 0.0f, 5.0f, 1.0f});
        m_world.m_camera.x += 1.0f;
        DrawOnce();
        EXPECT_EQ(m_sprites.GetCount(ProjectedSprites::EBuffer_Trees), 0u);
        EXPECT_EQ(m_sprites.GetCount(ProjectedSprites::EBuffer_Pools), 0u);
        EXPECT_EQ(m_sprites.GetCount(ProjectedSprites::EBuffer_Glows), 4u) << "a glow needs no mesh";
    }
}

TEST_F(SpritesTest, AStillCameraRebuildsOncePerSecondOfMoodUpdatesAndNotWhilePaused)
{
    DrawOnce();
    ASSERT_EQ(m_sprites.GetRebuildCount(), 1u) << "the first view rebuilds";
    // Drawing alone does not advance the clock; only mood updates do, so a paused game may draw
    // any number of views without a rebuild.
    for (int32_t frame = 0; frame < 500; ++frame)
        DrawOnce();
    EXPECT_EQ(m_sprites.GetRebuildCount(), 1u) << "paused: the clock stands";
    for (int32_t tick = 1; tick <= 360; ++tick)
    {
        m_sprites.SetMoodValues(Mood(1.0f));
        DrawOnce();
    }
    // The first view came before any mood, so the first mood update already brings a rebuild. The
    // others follow 120 updates apart, at ticks 121 and 241, and tick 361 is never reached: 1 + 3
    // = 4.
    EXPECT_EQ(m_sprites.GetRebuildCount(), 4u) << "one more per 120 mood updates";
    m_world.m_camera.z += 0.5f;
    DrawOnce();
    EXPECT_EQ(m_sprites.GetRebuildCount(), 5u) << "half a metre moved";
}

TEST_F(SpritesTest, AViewBeforeTheFirstMoodIsRebuiltWithTheMoodsValuesAtTheNextView)
{
    // A held hour of day: the camera still and the moods never blended for a second, the pools the
    // defaults showed must still go once the day's mood says the street lights are off.
    m_world.AddLight(401, {-5.0f, 0.0f, 5.0f, 1.0f});
    DrawOnce();
    ASSERT_EQ(m_sprites.GetCount(ProjectedSprites::EBuffer_Pools), 3u) << "the defaults show the street lights";
    // One mood update is far from the 120 that make a second and the camera has not moved, so only
    // the arrival of the first mood can cause this rebuild.
    m_sprites.SetMoodValues(Mood(0.0f));
    DrawOnce();
    EXPECT_EQ(m_sprites.GetCount(ProjectedSprites::EBuffer_Pools), 0u);
    EXPECT_EQ(m_sprites.GetCount(ProjectedSprites::EBuffer_Glows), 0u);
    // Taken after the first mood's rebuild, so an equal count below means that the second mood
    // caused none.
    const uint32_t rebuilds = m_sprites.GetRebuildCount();
    m_sprites.SetMoodValues(Mood(1.0f));
    DrawOnce();
    EXPECT_EQ(m_sprites.GetRebuildCount(), rebuilds) << "later moods wait for their second as before";
}

class SignalsTest : public testing::Test
{
protected:
    void AddSignal(const Vector4& at, uint16_t index, uint16_t flags = 0, uint16_t bit = 0)
    {
        m_world.AddSignal(at, index, flags, bit);
    }

    // The lamps keep using this world, so it is declared before them.
    FakeWorld m_world;
    SignalLampSquares m_lamps{m_world};
};

TEST_F(SignalsTest, EachStateLightsItsLampInItsColour)
{
    // The red lamp sits 0.35 above the signal's position, the green one 0.35 below and the amber
    // one at its height. State 7 stands for values past the known ones, which show amber.
    const struct
    {
        uint32_t m_state;
        float m_lift;
        Vector4 m_colour;
    } cases[] = {{0, 0.35f, SignalLampSquares::kRed},
                 {1, -0.35f, SignalLampSquares::kGreen},
                 {2, 0.0f, SignalLampSquares::kAmber},
                 {7, 0.0f, SignalLampSquares::kAmber}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_state);
        m_world.m_records.clear();
        AddSignal({10.0f, 5.0f, 10.0f, 1.0f}, 3);
        // States are looked up by the signal's index, the 3 given to AddSignal above.
        m_world.m_states[3] = c.m_state;
        m_lamps.Update();
        ASSERT_EQ(m_lamps.GetCount(), 4u);
        float middle = 0.0f;
        // The mean height of the four corners is the centre of the square, whatever its size, so
        // it can be compared with the lift alone: 5.35 for state 0.
        for (uint32_t i = 0; i < 4; ++i)
            middle += 0.25f * m_lamps.GetVertex(i).m_position.y;
        EXPECT_NEAR(middle, 5.0f + c.m_lift, 2e-3f);
        EXPECT_EQ(m_lamps.GetVertex(0).m_colour.x, c.m_colour.x);
        EXPECT_EQ(m_lamps.GetVertex(0).m_colour.y, c.m_colour.y);
        // The upper edge leans 0.1 back from the way the signal faces (+z), the lower 0.1 forward.
        EXPECT_NEAR(m_lamps.GetVertex(0).m_position.z, 10.0f - 0.1f, 2e-3f);
        EXPECT_NEAR(m_lamps.GetVertex(1).m_position.z, 10.0f + 0.1f, 2e-3f);
    }
}

TEST_F(SignalsTest, TwentySignalsAtMostAndNoneNearClearsTheBufferOnce)
{
    // Each lamp takes 4 vertices, so 21 signals would need 84, and 80 means that one was left out.
    for (uint16_t i = 0; i < 21; ++i)
        AddSignal({float(i), 0.0f, 20.0f, 1.0f}, i);
    m_lamps.Update();
    EXPECT_EQ(m_lamps.GetCount(), 80u) << "the 21st is not shown";
    EXPECT_TRUE(m_lamps.HasContent());

    m_world.m_camera = {0.0f, 0.0f, 500.0f, 1.0f};
    // The first update finds no signal near and clears the buffer. The second finds it already
    // empty and must not clear it again.
    m_lamps.Update();
    m_lamps.Update();
    EXPECT_EQ(m_lamps.GetClearCount(), 1u);
    EXPECT_FALSE(m_lamps.HasContent());
    EXPECT_EQ(m_lamps.GetVertex(0).m_colour.w, 0.0f) << "zeroed";
}

TEST_F(SignalsTest, SignalsHiddenByTheirVisibilityBitAreNotShownAndAllHiddenClears)
{
    // The two signals differ in their flags because hidden ones are dropped at two different
    // points, and each signal goes through one of them.
    AddSignal({0.0f, 0.0f, 10.0f, 1.0f}, 1, 0x0002, 4);
    AddSignal({2.0f, 0.0f, 10.0f, 1.0f}, 2, 0, 5);
    m_lamps.Update();
    EXPECT_EQ(m_lamps.GetCount(), 8u);
    m_world.m_hidden.insert({kRegionKey, 4});
    m_world.m_hidden.insert({kRegionKey, 5});
    m_lamps.Update();
    EXPECT_EQ(m_lamps.GetCount(), 0u) << "one left out by the filter, the other at the rebuild";
    EXPECT_EQ(m_lamps.GetClearCount(), 1u) << "no stale lamps stay";
}

/// A hit listener that hears nothing of interest: it only takes a place in the props' map.
class SilentHitListener final : public WorldHitListener
{
public:
    void OnWorldHit(const WorldHitEvent&, uint32_t) override {}
};

// Covers the lamps' place among the hit listeners from construction to destruction, and which
// kinds of hit make them rebuild.
TEST_F(SignalsTest, TheLampsHearTheWorldPropsAndAHitTurningAStaticInstanceLooseRebuildsThemAtOnce)
{
    WorldProps props;
    // The lamps find the props through the service table, so the props have to be entered before
    // the lamps are built. The former entry is kept and put back at the end, since the table
    // outlives this test.
    WorldProps* const previous = SetService<WorldProps>(EWorldService_WorldProps, &props);
    SilentHitListener others[WorldProps::kMaxHitListeners];
    // Fills all places but one, so whether a further listener is accepted shows if the lamps hold
    // the last one.
    for (uint32_t i = 0; i + 1 < WorldProps::kMaxHitListeners; ++i)
        ASSERT_TRUE(props.SetHitListener(&others[i], i));
    {
        // The inner block ends the lamps' life while the props are still in the table, so that
        // their place can be seen to come free afterwards.
        SignalLampSquares lamps(m_world);
        EXPECT_FALSE(props.SetHitListener(&others[WorldProps::kMaxHitListeners - 1], 99))
            << "the lamps took the last place";
        AddSignal({0.0f, 0.0f, 10.0f, 1.0f}, 1, 0x0002, 4);
        lamps.Update();
        ASSERT_EQ(lamps.GetCount(), 4u);
        // The hit knocks the signal's pole loose: its visibility bit is set.
        m_world.m_hidden.insert({kRegionKey, 4});
        WorldHitEvent event;
        event.m_kind = 2;
        lamps.OnWorldHit(event, 0);
        // The signal's bit is already set here, so a rebuild would have removed the lamp. The
        // count of 4 proves that kind 2 caused none.
        EXPECT_EQ(lamps.GetCount(), 4u) << "a prop's hit changes no placed signal";
        event.m_kind = 0;
        // Kind 0 is a static instance turned loose. No Update follows, so the lamp has to vanish
        // within this call.
        lamps.OnWorldHit(event, 0);
        EXPECT_EQ(lamps.GetCount(), 0u) << "gone at once, not at the next step";
    }
    EXPECT_TRUE(props.SetHitListener(&others[WorldProps::kMaxHitListeners - 1], 99)) << "the lamps left";
    SetService<WorldProps>(EWorldService_WorldProps, previous);
}
} // namespace
