// The visual effects manager on the renderer service of the null backend: its owned pools hand
// effects out, take idle ones back and let a more important holder take one from a less important
// one; its free-running pools reuse finished effects; its draw leaves out the world effects while
// they are switched off; its end clears every holder's slot.
#include "tests/render/device/HandlePoolsTestDevice.h"
#include "tests/render/RecordingGeometrySource.h"

#include "core/app/timing/GameSpeed.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/time/JobQueue.h"
#include "effects/manager/LightGlowQuads.h"
#include "effects/manager/PooledVisualEffects.h"
#include "effects/particles/ParticleRenderResource.h"
#include "render/core/RenderView.h"
#include "render/queue/DrawSubmission.h"
#include "render/services/RendererServiceFacade.h"
#include "tests/support/effects/EffectRunTallies.h"
#include "vehicles/dynamics/CarDynamics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace
{
/// A holder of a fixed priority.
class Holder final : public EffectOwner
{
public:
    // A lower number means a more important holder: below, 6 takes an effect from 7. Holders left
    // at the default are equal.
    explicit Holder(int32_t priority = EffectOwner::kVehiclePriority) : m_priority(priority) {}
    int32_t GetEffectPriority() const override { return m_priority; }

private:
    int32_t m_priority;
};

/// Remembers every dynamic and particle draw that reaches a view.
using DrawRecorder = RecordingGeometry;

/// The renderer service and a job queue in their slots, and an initialised manager.
class EffectsManagerTest : public GpuDeviceTest
{
protected:
    // The initialiser list reads the two service slots before the body overwrites them, so the
    // destructor can put back what was there.
    EffectsManagerTest()
        : m_previousRenderer(GetService<RendererService>(EService_RendererService)),
          m_previousQueue(GetService<JobQueue>(EService_JobQueue))
    {
        SetService<RendererService>(EService_RendererService, &m_facade);
        SetService<JobQueue>(EService_JobQueue, &m_queue);
        m_effects = std::make_unique<PooledVisualEffects>();
        m_effects->Initialise();
    }
    // The manager goes first, while its renderer and queue are still in their slots. The former
    // services return last, before the members that stood in for them are destroyed.
    ~EffectsManagerTest() override
    {
        m_effects.reset();
        // Destroying the manager can leave release jobs in the queue, and they run here while the
        // renderer service is still in place. The cap of ten runs keeps a job that does not finish
        // from hanging the tests.
        for (int run = 0; run < 10 && !m_queue.IsIdle(); ++run)
            m_queue.Run();
        // The visibility switch and the time scale outlive the fixture, so a test that changes
        // them would otherwise affect the tests after it.
        VisualEffectsManager::SetWorldEffectsVisible(true);
        (void)GameSpeed::Get().SetTimeScale(GameSpeed::kNormal);
        SetService<JobQueue>(EService_JobQueue, m_previousQueue);
        SetService<RendererService>(EService_RendererService, m_previousRenderer);
    }
    void Steps(int32_t steps)
    {
        for (int32_t i = 0; i < steps; ++i)
            m_effects->Update();
    }

    RendererServiceFacade m_facade;
    JobQueue m_queue;
    RendererService* m_previousRenderer;
    JobQueue* m_previousQueue;
    std::unique_ptr<PooledVisualEffects> m_effects;
};

TEST_F(EffectsManagerTest, EveryPoolIsMadeFullAtInitialise)
{
    PooledVisualEffects& e = *m_effects;
    const std::pair<int32_t, int32_t> pools[] = {
        {e.GetSparks().GetFreeCount(), 16},
        {e.GetLooseSurfaces().GetFreeCount(), 6},
        {e.GetBodies().GetFreeCount(), 3},
        {e.GetExhausts().GetFreeCount(), 6},
        {e.GetTyreSmokes().GetFreeCount(), 6},
        {e.GetSplashes().GetFreeCount(), 4},
        {e.GetBulletImpacts().GetFreeCount(), 16},
        {e.GetExplosions().GetFreeCount(), 6},
        {e.GetCrashDebris().GetFreeCount(), 4},
        {e.GetCrashDust().GetFreeCount(), 1},
        {e.GetDetachedParts().GetFreeCount(), 8},
        {e.GetWaterGlitters().GetFreeCount(), 1},
        {e.GetCharacterContacts().GetFreeCount(), 16},
        {e.GetSkidStrips().GetFreeCount(), 4},
    };
    for (const auto& [made, count] : pools)
        EXPECT_EQ(made, count);
    for (int32_t n = 0; n < PooledVisualEffects::kSkidStrips; ++n)
        ASSERT_NE(e.GetSkidStrip(n), nullptr);
    SkidMarkStrip* strip = nullptr;
    Holder holder;
    e.AcquireSkidMarkStrip(&holder, &strip);
    EXPECT_EQ(strip, e.GetSkidStrip(0)) << "made 3, 2, 1, 0 onto the free list: 0 comes off first";
    // The upper 16 bits hold 1087, the id under which the strips' draws are recorded, and the
    // lower 16 hold 0 for strip 0.
    EXPECT_EQ(e.GetSkidStrip(0)->GetIdWord(), (1087u << 16) | 0u);
    e.ReleaseSkidMarkStrip(&strip);
}

// The search follows the used list and stops at the first holder with a larger number; it does not
// look for the least important one of all. The order 7, 9, 5 shows this: 6 takes from 7 although 9
// matters less.
TEST_F(EffectsManagerTest, AFullPoolGoesToTheFirstLessImportantHolderInUsedListOrder)
{
    // Holders of 7, 9 and 5 fill the three body effects, in that order.
    Holder seven(7), nine(9), five(5), six(6), eight(8), alsoEight(8);
    VehicleBodyEffect* held[3] = {};
    Holder* const holders[3] = {&seven, &nine, &five};
    // The pool keeps the address of each slot and writes null there when the effect is taken away,
    // so the array must outlive the lending.
    for (int32_t i = 0; i < 3; ++i)
        m_effects->AcquireVehicleBodyEffect(holders[i], &held[i]);
    for (VehicleBodyEffect* effect : held)
        ASSERT_NE(effect, nullptr);
    VehicleBodyEffect* const sevensEffect = held[0];
    sevensEffect->m_damageLevel = 0.8f;

    VehicleBodyEffect* forSix = nullptr;
    m_effects->AcquireVehicleBodyEffect(&six, &forSix);
    EXPECT_EQ(forSix, sevensEffect) << "7 is the first holder less important than 6";
    EXPECT_EQ(held[0], nullptr) << "the loser's field is cleared";
    EXPECT_FLOAT_EQ(forSix->m_damageLevel, 0.0f) << "restarted: nothing of the former holder stays";

    VehicleBodyEffect* forEight = nullptr;
    const VehicleBodyEffect* const ninesEffect = held[1];
    // The holders are now 6, 9 and 5. Only 9 is a larger number than 8, so the result does not
    // depend on where the list now keeps the holder of 6.
    m_effects->AcquireVehicleBodyEffect(&eight, &forEight);
    EXPECT_EQ(forEight, ninesEffect) << "6 is not less important than 8: the first such holder is 9";
    EXPECT_EQ(held[1], nullptr);

    VehicleBodyEffect* forEqual = nullptr;
    m_effects->AcquireVehicleBodyEffect(&alsoEight, &forEqual);
    EXPECT_EQ(forEqual, nullptr) << "an equal priority takes nothing";
    EXPECT_NE(forEight, nullptr);
    EXPECT_EQ(m_effects->GetBodies().GetUsedCount(), 3);

    VehicleBodyEffect* forNobody = nullptr;
    m_effects->AcquireVehicleBodyEffect(nullptr, &forNobody);
    EXPECT_EQ(forNobody, nullptr) << "a null asker never takes a running effect";
    m_effects->ReleaseVehicleBodyEffect(&forSix);
    m_effects->ReleaseVehicleBodyEffect(&forEight);
    m_effects->ReleaseVehicleBodyEffect(&held[2]);
}

TEST_F(EffectsManagerTest, AnIdleEffectGoesEvenToANullAskerButNeverWithinASecondOfItsHandingOut)
{
    Holder holders[6];
    TyreSmokeEffect* held[6] = {};
    for (int32_t i = 0; i < 6; ++i)
        m_effects->AcquireTyreSmokeEffect(&holders[i], &held[i]);
    TyreSmokeEffect* late = nullptr;
    Steps(119);
    m_effects->AcquireTyreSmokeEffect(nullptr, &late);
    EXPECT_EQ(late, nullptr) << "119 steps after the handing out none is idle";

    Steps(1);
    TyreSmokeEffect* const first = held[0];
    // A null asker has no priority to win by, but an idle effect needs none: it changes hands and
    // its former holder's slot is cleared, as in a takeover.
    m_effects->AcquireTyreSmokeEffect(nullptr, &late);
    EXPECT_EQ(late, first) << "after 120 steps without particles the first is idle";
    EXPECT_EQ(held[0], nullptr);
    EXPECT_EQ(m_effects->GetTyreSmokes().GetUsedCount(), 6);

    // The second effect has been idle just as long as the first. The first was restarted when it
    // changed hands, so its wait begins again and the search passes over it.
    TyreSmokeEffect* const second = held[1];
    TyreSmokeEffect* again = nullptr;
    m_effects->AcquireTyreSmokeEffect(nullptr, &again);
    EXPECT_EQ(again, second) << "the next idle one, not the one just handed out";
    EXPECT_EQ(held[1], nullptr);
    // Two slots are null by now, so this loop returns four effects and the two releases after it
    // the other two.
    for (TyreSmokeEffect*& effect : held)
        if (effect != nullptr)
            m_effects->ReleaseTyreSmokeEffect(&effect);
    m_effects->ReleaseTyreSmokeEffect(&late);
    m_effects->ReleaseTyreSmokeEffect(&again);
    EXPECT_EQ(m_effects->GetTyreSmokes().GetFreeCount(), 6);
}

// A release is matched by the address of the slot, not by the effect the slot points to. Otherwise
// the copied pointer below would take the effect from its real holder or put it on the free list
// twice.
TEST_F(EffectsManagerTest, AReleaseOfASlotThePoolDoesNotHoldChangesNothing)
{
    Holder a, b;
    ExhaustEffect* first = nullptr;
    ExhaustEffect* second = nullptr;
    m_effects->AcquireExhaustEffect(&a, &first);
    m_effects->AcquireExhaustEffect(&b, &second);
    ExhaustEffect* const kept = second;
    m_effects->ReleaseExhaustEffect(&first);
    EXPECT_EQ(m_effects->GetExhausts().GetFreeCount(), 5);

    ExhaustEffect* stale = kept; // a copy of another holder's pointer, or a second release
    m_effects->ReleaseExhaustEffect(&stale);
    EXPECT_EQ(stale, nullptr) << "the slot is cleared";
    EXPECT_EQ(second, kept) << "the real holder keeps its effect";
    EXPECT_EQ(m_effects->GetExhausts().GetUsedCount(), 1);
    EXPECT_EQ(m_effects->GetExhausts().GetFreeCount(), 5) << "nothing went twice onto the free list";
    m_effects->ReleaseExhaustEffect(&second);
    EXPECT_EQ(m_effects->GetExhausts().GetFreeCount(), 6);
}

TEST_F(EffectsManagerTest, AFullFreeRunningPoolGivesNullAndReusesAFinishedEffectInPlace)
{
    std::vector<SparksEffect*> sparks;
    // These effects have no holder and no slot: the caller gets a bare pointer, and the pool takes
    // the effect back by itself once it has finished.
    for (int32_t i = 0; i < PooledVisualEffects::kSparks; ++i)
        sparks.push_back(m_effects->AcquireSparksEffect());
    for (int32_t i = 0; i < PooledVisualEffects::kSparks; ++i)
    {
        ASSERT_NE(sparks[i], nullptr);
        // Number 5 is handed out but not started, which the pool treats the same as finished. It
        // is the only one of the sixteen that can be reused.
        if (i != 5)
            sparks[i]->StartScaled(0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    }
    const Particles::SparksEffect* const notStarted = m_effects->GetSparks().GetUsed(5);
    SparksEffect* const reused = m_effects->AcquireSparksEffect();
    EXPECT_EQ(reused, notStarted) << "the finished one, not yet reclaimed, comes back where it is";
    EXPECT_EQ(m_effects->GetSparks().GetUsed(5), notStarted);
    EXPECT_EQ(m_effects->GetSparks().GetUsedCount(), PooledVisualEffects::kSparks);
    reused->StartScaled(0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(m_effects->AcquireSparksEffect(), nullptr) << "every spark runs";

    Steps(200);
    EXPECT_EQ(m_effects->GetSparks().GetUsedCount(), 0) << "finished sparks are reclaimed by the update";
    EXPECT_EQ(m_effects->GetSparks().GetFreeCount(), PooledVisualEffects::kSparks);
}

TEST_F(EffectsManagerTest, AReleasedStripKeepsDrawingItsMarksUntilEverySkidMarkIsStopped)
{
    Holder holder;
    SkidMarkStrip* strip = nullptr;
    m_effects->AcquireSkidMarkStrip(&holder, &strip);
    ASSERT_NE(strip, nullptr);
    strip->m_intensity = 1.0f;
    strip->m_halfWidth = 0.1f;
    strip->RequestStart();
    strip->UpdateFade(1.0f);
    // The points zigzag between z 0 and z 1, and the last vector is the direction to the next
    // point: from (0, 0, 0) it is (1, 0, 1), which leads to (1, 0, 1), and from there (1, 0, -1)
    // leads to (2, 0, 0). The path therefore turns at each point.
    for (int32_t i = 0; i < 12; ++i)
        strip->AddPoint(Vector4{float(i), 0.0f, float(i % 2), 1.0f}, Vector4{0.0f, 1.0f, 0.0f, 0.0f},
                        Vector4{1.0f, 0.0f, float(i % 2 == 0 ? 1 : -1), 0.0f});
    const uint32_t sections = m_effects->GetStrip(0).GetSectionCount();
    ASSERT_GT(sections, 2u);
    m_effects->ReleaseSkidMarkStrip(&strip);
    EXPECT_EQ(strip, nullptr);
    EXPECT_FALSE(m_effects->IsStripLent(0));

    RenderView view(RenderView::kTypeMain);
    DrawRecorder recorder;
    recorder.RecordFor(view);
    m_effects->DrawOverlays(view);
    m_effects->Draw(view);
    EXPECT_TRUE(recorder.Drew(1087)) << "a strip given back goes on showing its marks";
    EXPECT_EQ(m_effects->GetStrip(0).GetSectionCount(), sections);

    m_effects->StopAllSkidMarks();
    EXPECT_EQ(m_effects->GetStrip(0).GetSectionCount(), 0u);
    // Without this the draw recorded before the stop would still answer for 1087.
    recorder.Clear();
    m_effects->DrawOverlays(view);
    m_effects->Draw(view);
    EXPECT_FALSE(recorder.Drew(1087));
}

TEST_F(EffectsManagerTest, WithTheWorldEffectsOffOnlyTheOverlaysStripsDecalsAndGlitterDraw)
{
    Holder holder;
    TyreSmokeEffect* smoke = nullptr;
    WaterGlitterEffect* glitter = nullptr;
    m_effects->AcquireTyreSmokeEffect(&holder, &smoke);
    m_effects->AcquireWaterGlitterEffect(nullptr, &glitter);
    ASSERT_NE(smoke, nullptr);
    ASSERT_NE(glitter, nullptr);
    smoke->SetAlpha(255.0f);
    smoke->SetPosition({0.0f, 0.5f, 5.0f, 1.0f});
    smoke->EnableEmitter(true);
    glitter->SetPoints({Vector4{-5, 0, 5, 1}, Vector4{5, 0, 5, 1}, Vector4{5, 0, 15, 1}, Vector4{-5, 0, 15, 1}});
    glitter->SetEmission(true);
    DebrisPieces* const debris = m_effects->GetDebrisPieces();
    debris->Spawn(0.0f, 2.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0.1f, 4, true);
    m_effects->AddBulletDecal({0.0f, 0.0f, 5.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, 0.2f);

    RenderView view(RenderView::kTypeMain);
    DrawRecorder recorder;
    recorder.RecordFor(view);
    const auto frame = [&] {
        recorder.Clear();
        m_effects->Update();
        m_effects->DrawOverlays(view);
        // The shadow is added between the two draw calls because DrawOverlays empties the shadow
        // batches; one added before it would be gone by the time of Draw.
        BlobShadowDesc shadow;
        shadow.m_halfLengthA = shadow.m_halfLengthB = 1.0f;
        shadow.m_alpha = 0.5f;
        m_effects->AddBlobShadow(shadow);
        m_effects->Draw(view);
    };
    for (int32_t i = 0; i < 40; ++i)
        frame();
    const int32_t allParticles = recorder.m_particleDraws;
    EXPECT_GT(allParticles, 0);
    EXPECT_TRUE(recorder.Drew(TumblingDebris::kResourceId));

    VisualEffectsManager::SetWorldEffectsVisible(false);
    frame();
    EXPECT_FALSE(recorder.Drew(TumblingDebris::kResourceId)) << "no debris";
    EXPECT_TRUE(recorder.Drew(BlobShadows::kCharacterDescriptor.m_id)) << "shadows still draw";
    const int32_t glitterOnly = recorder.m_particleDraws;
    EXPECT_GT(glitterOnly, 0) << "the glitter still draws";
    EXPECT_LT(glitterOnly, allParticles) << "the smoke does not";

    (void)GameSpeed::Get().SetTimeScale(0.0f);
    frame();
    EXPECT_EQ(recorder.m_particleDraws, 0) << "at time scale 0 the glitter is not drawn";
    frame();
    // The smoke's emitter still holds particles, so its missing draws come from the switch and not
    // from the smoke having ended.
    EXPECT_GT(m_effects->GetTyreSmokes().GetUsed(0).m_effect->GetEffect().GetEmitter().GetLiveCount(), 0u);
    m_effects->ReleaseTyreSmokeEffect(&smoke);
    m_effects->ReleaseWaterGlitterEffect(&glitter);
}

TEST_F(EffectsManagerTest, TheEndingManagerClearsEveryHoldersSlot)
{
    Holder holder;
    VehicleBodyEffect* body = nullptr;
    SkidMarkStrip* strip = nullptr;
    WaterGlitterEffect* glitter = nullptr;
    m_effects->AcquireVehicleBodyEffect(&holder, &body);
    m_effects->AcquireSkidMarkStrip(&holder, &strip);
    m_effects->AcquireWaterGlitterEffect(nullptr, &glitter);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(strip, nullptr);
    ASSERT_NE(glitter, nullptr);
    // The manager writes null through the slot addresses it was given, so the slots must still
    // exist when it ends. The fixture's destructor resets the pointer once more, which does
    // nothing on an empty one.
    m_effects.reset();
    EXPECT_EQ(body, nullptr);
    EXPECT_EQ(strip, nullptr);
    EXPECT_EQ(glitter, nullptr);
}

// All four flags are set, so a test darkens a side by clearing one. With the camera at the origin
// the quad's distance is the absolute value of x.
LampQuad QuadAt(float x)
{
    LampQuad quad;
    quad.m_centre = {x, 0.0f, 0.0f, 1.0f};
    quad.m_length = 2.0f;
    quad.m_width = 0.25f;
    quad.m_brightness = 1.0f;
    quad.m_sideAPlus = quad.m_sideAMinus = quad.m_farEdge = quad.m_baseEdge = 1;
    return quad;
}

TEST_F(EffectsManagerTest, LampQuadsWaitForTheFirstDrawThenKeepTheTenNearest)
{
    LampQuadList& lamps = *m_effects->GetLampQuads();
    RenderView view(RenderView::kTypeMain);
    view.SetCamera(Matrix44::Identity());
    m_effects->AddVehicleLightQuad(QuadAt(1.0f));
    EXPECT_EQ(lamps.GetCount(), 0) << "dropped before the list was ever drawn";
    m_effects->DrawOverlays(view);
    m_effects->Draw(view);
    ASSERT_TRUE(lamps.IsAccepting());

    for (int32_t d = 1; d <= 10; ++d)
        m_effects->AddVehicleLightQuad(QuadAt(float(d)));
    // The list already holds ten, and this quad is exactly as far away as the farthest, not
    // nearer, so it does not get in.
    m_effects->AddVehicleLightQuad(QuadAt(10.0f));
    EXPECT_EQ(lamps.GetCount(), 10);
    EXPECT_FLOAT_EQ(lamps.GetQuad(9).m_centre.x, 10.0f);
    // Distance 5 beats 10, so this quad goes into slot 9, where the farthest stood. The quads at 6
    // to 9 stay in front of it, so the slots are not in order of distance.
    m_effects->AddVehicleLightQuad(QuadAt(-5.0f));
    EXPECT_FLOAT_EQ(lamps.GetQuad(9).m_centre.x, -5.0f) << "a nearer quad takes the farthest one's place";
    int32_t atTen = 0;
    for (int32_t i = 0; i < lamps.GetCount(); ++i)
        atTen += lamps.GetQuad(i).m_centre.x == 10.0f ? 1 : 0;
    EXPECT_EQ(atTen, 0) << "the 11th at the farthest's distance was dropped, the farthest replaced";

    m_effects->SetHeadLightIntensity(0.5f);
    LampQuad dark = QuadAt(3.0f);
    // With this flag off the corners on that side, 1 and 3, turn black with alpha 0, while 0 and 2
    // keep brightness 1.0 x intensity 0.5 = 0.5. The dark corners' x is 3 - 4 x 0.25 = 2.
    dark.m_sideAMinus = 0;
    DynamicVertex corners[4];
    lamps.BuildCorners(dark, corners);
    for (int32_t c : {1, 3})
    {
        EXPECT_EQ(corners[c].m_colour.w, 0.0f);
        EXPECT_EQ(corners[c].m_colour.x, 0.0f);
        EXPECT_FLOAT_EQ(corners[c].m_position.x, 2.0f) << "the -A corners lie a full 4 x width back";
    }
    for (int32_t c : {0, 2})
    {
        EXPECT_FLOAT_EQ(corners[c].m_colour.x, 0.5f) << "brightness times the headlight intensity";
        EXPECT_FLOAT_EQ(corners[c].m_colour.w, 0.5f);
    }

    RenderView recorded(RenderView::kTypeMain);
    recorded.SetCamera(Matrix44::Identity());
    DrawRecorder recorder;
    recorder.RecordFor(recorded);
    m_effects->DrawOverlays(recorded);
    m_effects->Draw(recorded);
    EXPECT_TRUE(recorder.Drew(LampQuadList::kDescriptor.m_id));
    EXPECT_EQ(lamps.GetCount(), 0) << "emptied by the draw";
}

TEST_F(EffectsManagerTest, EachShadowKindFillsItsOwnBatch)
{
    BlobShadows& shadows = *m_effects->GetBlobShadows();
    RenderView view(RenderView::kTypeMain);
    // DrawOverlays begins the shadow batches for a view, so it comes before the first shadow is
    // added.
    m_effects->DrawOverlays(view);
    BlobShadowDesc shadow;
    shadow.m_halfLengthA = 0.6f;
    shadow.m_halfLengthB = 0.6f;
    shadow.m_alpha = 0.5f;
    for (int32_t i = 0; i < 11; ++i)
        m_effects->AddBlobShadow(shadow);
    EXPECT_EQ(shadows.GetCharacterBatch().GetBatch().GetUsed(), 10u) << "the 11th character shadow is dropped";
    // Kind 1 goes to the vehicle batch, the default kind to the character batch. Each has its own
    // limit, 16 and 10, so a full character batch does not turn vehicles away.
    shadow.m_kind = 1;
    for (int32_t i = 0; i < 17; ++i)
        m_effects->AddBlobShadow(shadow);
    EXPECT_EQ(shadows.GetVehicleBatch().GetBatch().GetUsed(), 16u) << "vehicles still had room; the 17th is dropped";
    const DynamicVertex& first = shadows.GetVehicleBatch().GetBatch().GetVertices()[0];
    EXPECT_FLOAT_EQ(first.m_position.x, 0.6f);
    EXPECT_FLOAT_EQ(first.m_position.z, 0.6f);
    EXPECT_FLOAT_EQ(first.m_colour.w, 0.5f);
    m_effects->DrawOverlays(view);
    EXPECT_EQ(shadows.GetCharacterCount(), 0u);
    EXPECT_EQ(shadows.GetVehicleBatch().GetBatch().GetUsed(), 0u) << "a new view starts empty";
}

namespace
{
/// A glow list of another class under object type 70: counts the times it is initialised.
class CountingGlowList final : public LightGlowList
{
public:
    // The count is static because the manager makes the object through the registry, and the test
    // has no pointer to it while Initialise runs.
    void Initialise() override { ++s_initialised; }
    static inline int s_initialised = 0;
};
} // namespace

TEST_F(EffectsManagerTest, AParticleResourceGoesBackThroughTheDeferredReleaseJob)
{
    // Making the manager may have left jobs in the queue. They are run off first, so that the job
    // seen after the reset can come from this resource alone.
    for (int run = 0; run < 10 && !m_queue.IsIdle(); ++run)
        m_queue.Run();
    ASSERT_TRUE(m_queue.IsIdle());
    std::unique_ptr<ParticleRenderResource> resource(ParticleRenderResource::CreateFromRenderer());
    ASSERT_NE(resource->GetResource(), nullptr);
    resource.reset();
    EXPECT_FALSE(m_queue.IsIdle()) << "the renderer takes it back through the job, not at once";
    for (int run = 0; run < 10 && !m_queue.IsIdle(); ++run)
        m_queue.Run();
    EXPECT_TRUE(m_queue.IsIdle());
}

TEST_F(EffectsManagerTest, TheGlowListOfObjectType70IsInitialisedThroughItsInterface)
{
    CountingGlowList::s_initialised = 0;
    // Registering under a type number already in use replaces the earlier class. The usual class
    // goes back right after Initialise, because the new manager has made its list by then and
    // later tests need the usual one.
    ASSERT_TRUE(RegisterObjectType(&CreateOnHeap<CountingGlowList, LightGlowList>, LightGlowList::kObjectType));
    auto other = std::make_unique<PooledVisualEffects>();
    other->Initialise();
    ASSERT_TRUE(RegisterObjectType(&CreateOnHeap<LightGlowQuads, LightGlowList>, LightGlowList::kObjectType));
    LightGlowList* list = nullptr;
    other->GetLightGlows(&list);
    EXPECT_NE(dynamic_cast<CountingGlowList*>(list), nullptr);
    EXPECT_EQ(CountingGlowList::s_initialised, 1);
    other.reset();
}

TEST_F(EffectsManagerTest, GlowsOutsideTheConeFadedOrSeenFromBehindAreLeftOut)
{
    LightGlowList* list = nullptr;
    m_effects->GetLightGlows(&list);
    auto* const glows = dynamic_cast<LightGlowQuads*>(list);
    ASSERT_NE(glows, nullptr);
    Matrix44 camera = Matrix44::Identity();
    glows->BeginCamera(camera, 1.0f);
    // The axis built from the limit stays a unit vector: if the limit were 0.6, it would be (0.6,
    // 0, 0.8), whose dot product with the glow's direction (1, 0, 0) is 0.6, exactly the limit.
    const float limit = glows->GetConeLimit();
    // The glow lies along +x; the camera looks along an axis whose x is the cone limit exactly.
    camera.m_rows[2] = {limit, 0.0f, std::sqrt(1.0f - limit * limit), 0.0f};
    glows->BeginCamera(camera, 1.0f);
    const Vector4 onLimit{5.0f, 0.0f, 0.0f, 1.0f};
    const Vector4 white{1.0f, 1.0f, 1.0f, 1.0f};
    glows->AddPlain(onLimit, 1.0f, 0.0f, white);
    EXPECT_EQ(glows->GetCount(), 1u) << "a glow on the limit is drawn";
    // Alpha 0.2 x strength 0.5 = 0.1 is already too faint, while the white glow at 1.0 x 0.5 = 0.5
    // was kept.
    glows->AddPlain(onLimit, 1.0f, 0.0f, {1.0f, 1.0f, 1.0f, 0.2f});
    EXPECT_EQ(glows->GetCount(), 1u) << "faded to 0.1 (strength 0.5 this near): dropped";
    // The direction is measured against the line from the camera to the glow, +x here: one
    // pointing against it adds nothing, one pointing along it adds a quad.
    glows->Add(onLimit, {-1.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0.0f, white);
    EXPECT_EQ(glows->GetCount(), 1u) << "a lamp facing away adds nothing";
    glows->Add(onLimit, {1.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0.0f, white);
    EXPECT_EQ(glows->GetCount(), 2u) << "facing the camera it shows";
    // Row 3 of the camera matrix is its position. A glow there has distance 0 and so no direction
    // to test against the cone.
    glows->AddPlain(camera.m_rows[3], 1.0f, 0.0f, white);
    EXPECT_EQ(glows->GetCount(), 2u) << "a glow at the camera itself is skipped";

    camera.m_rows[2] = {0.0f, 0.0f, 1.0f, 0.0f};
    glows->BeginCamera(camera, 1.0f);
    for (int32_t i = 0; i < 70; ++i)
        glows->AddPlain({0.0f, 0.0f, 5.0f + float(i), 1.0f}, 1.0f, 0.0f, white);
    EXPECT_EQ(glows->GetCount(), LightGlowQuads::kCapacity);
    m_effects->SetStreetLampSubstance(7);
    EXPECT_EQ(glows->GetSubstance(), 7);
}

/// Debris over flat ground at height 0.
float FlatGround(const Vector4&)
{
    return 0.0f;
}

TEST(DebrisPiecesTest, ASlowPieceStopsOnTheGroundAndAFastOneBouncesAtFiftyFivePercent)
{
    TumblingDebris debris;
    debris.SetGround(&FlatGround);
    // A speed factor of 0.2 leaves the velocity as given (5 x 0.2 = 1).
    debris.Spawn(0.0f, 0.04f, 0.0f, 0.0f, -0.0174f, 0.0f, 0.2f, 1, false);
    // The downward speeds 0.0174 and 0.0175 lie on either side of the stopping limit; a piece at
    // exactly 0.0175 still bounces.
    debris.Spawn(1.0f, 0.04f, 0.0f, 0.0f, -0.0175f, 0.0f, 0.2f, 1, false);
    const int32_t slow = debris.GetRingIndex() - 1;
    // The ring index names the slot filled last, so the slow piece, spawned just before, is one
    // slot back.
    const int32_t fast = debris.GetRingIndex();
    debris.Update();
    EXPECT_EQ(debris.GetPiece(slow).m_life, TumblingDebris::kLife) << "half a sub-step: nothing moves yet";
    // Two updates make one sub-step, so it is this second call that moves the pieces and takes one
    // from their life.
    debris.Update();
    EXPECT_EQ(debris.GetPiece(slow).m_moving, 0) << "slower than 0.0175 a sub-step: it stops";
    EXPECT_FLOAT_EQ(debris.GetPiece(slow).m_orientation.m_rows[3].y, 0.04f) << "where it was";
    EXPECT_EQ(debris.GetPiece(fast).m_moving, 1);
    // The piece now rises at 0.55 x 0.0175 = 0.009625. Its fall alone would have put it at 0.04 -
    // 0.0175 = 0.0225, so its height is set back to 0.04 over the ground at 0.
    EXPECT_FLOAT_EQ(debris.GetPiece(fast).m_velocity.y, 0.55f * 0.0175f) << "bounced with 55 % of its speed";
    EXPECT_FLOAT_EQ(debris.GetPiece(fast).m_orientation.m_rows[3].y, 0.04f) << "set onto the ground";
    EXPECT_EQ(debris.GetPiece(fast).m_life, TumblingDebris::kLife - 1);
    EXPECT_EQ(debris.GetLiveCount(), 2);
}

TEST(DebrisPiecesTest, SixtyPiecesLeaveTheLastFiftyFadingOutOverTheirLastHundredSubSteps)
{
    CLibraryRandom random;
    TumblingDebris debris(random);
    debris.SetGround(&FlatGround);
    debris.m_red = 0.5f;
    // Here x numbers the pieces from 0 to 59. The ring has fifty slots, so the last ten overwrite
    // the first ten and x 10 to 59 remain; they are sorted below because slot order is no longer
    // spawn order.
    for (int32_t i = 0; i < 60; ++i)
        debris.Spawn(float(i), 5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1, true);
    std::vector<float> xs;
    for (int32_t slot = 0; slot < TumblingDebris::kPieces; ++slot)
        xs.push_back(debris.GetPiece(slot).m_orientation.m_rows[3].x);
    std::sort(xs.begin(), xs.end());
    EXPECT_FLOAT_EQ(xs.front(), 10.0f);
    EXPECT_FLOAT_EQ(xs.back(), 59.0f);
    EXPECT_EQ(debris.GetPiece(0).m_colour[0], 32768) << "the colour as 16-bit fractions";
    EXPECT_NE(random.GetSeed(), 1u) << "the angles and the scatter come from the injected generator";

    // An update is half a sub-step, so 2 x (kLife - 50) updates leave 50 of life. The fade covers
    // the last 100, which gives 50 / 100 = 0.5.
    for (int32_t step = 0; step < 2 * (TumblingDebris::kLife - 50); ++step)
        debris.Update();
    DynamicVertex six[6];
    debris.BuildVertices(0, 0.0f, six);
    EXPECT_NEAR(six[0].m_colour.w, 0.5f, 1e-6f) << "50 sub-steps left: half faded";
    for (int32_t step = 0; step < 100; ++step)
        debris.Update();
    EXPECT_EQ(debris.GetPiece(0).m_life, 0);
    debris.Update();
    debris.Update();
    EXPECT_EQ(debris.GetLiveCount(), 0);
}

TEST_F(EffectsManagerTest, ASinkingCarSplashesThroughTheCarsSeam)
{
    ASSERT_EQ(StartedSplashes(*m_effects), 0);
    // The hook takes a position and no manager, so the manager has to be found through the service
    // table. The former entry goes back before the fixture destroys the manager, or the table
    // would keep a dangling pointer.
    void* const previous = std::exchange(ServiceTable[VisualEffectsManager::kServiceNumber], m_effects.get());
    ASSERT_NE(GetCarDynamicsSeams().m_sinkBurst, nullptr);
    GetCarDynamicsSeams().m_sinkBurst({5.0f, 0.0f, 5.0f, 1.0f});
    ServiceTable[VisualEffectsManager::kServiceNumber] = previous;
    EXPECT_EQ(StartedSplashes(*m_effects), 1);
}
} // namespace
