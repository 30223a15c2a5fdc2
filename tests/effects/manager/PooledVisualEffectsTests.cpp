// The visual effects manager on the renderer service of the null backend: its owned pools hand
// effects out, take idle ones back and let a more important holder take one from a less important
// one; its free-running pools reuse finished effects; its draw leaves out the world effects while
// they are switched off; its end clears every holder's slot.
#include "tests/render/device/HandlePoolsTestDevice.h"

#include "core/app/GameSpeed.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/time/JobQueue.h"
#include "effects/manager/PooledVisualEffects.h"
#include "render/core/RenderView.h"
#include "render/queue/DrawSubmission.h"
#include "render/services/RendererServiceFacade.h"
#include "vehicles/dynamics/CarDynamics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace
{
/// A holder of a fixed priority.
class Holder final : public EffectOwner
{
public:
    explicit Holder(int32_t priority = EffectOwner::kVehiclePriority) : m_priority(priority) {}
    int32_t GetEffectPriority() const override { return m_priority; }

private:
    int32_t m_priority;
};

/// Remembers every dynamic and particle draw that reaches a view.
class DrawRecorder final : public DrawGeometrySource
{
public:
    bool GetParticleGeometry(uint32_t, GeometryRecord&, uint32_t&, bool&) override
    {
        ++m_particleDraws;
        return false;
    }
    bool GetDynamicGeometry(uint32_t handle, GeometryRecord&, uint32_t&) override
    {
        m_handles.push_back(handle);
        return false;
    }
    bool TakeScreenVertices(uint32_t, const ScreenVertex*, uint32_t, GeometryRecord&) override { return false; }
    void RecordFor(RenderView& view)
    {
        DrawSubmissionServices services;
        services.m_geometry = this;
        view.GetSubmission().SetServices(services);
    }
    bool Drew(uint32_t id) const
    {
        return std::any_of(m_handles.begin(), m_handles.end(), [&](uint32_t h) { return (h >> 16) == id; });
    }
    void Clear()
    {
        m_handles.clear();
        m_particleDraws = 0;
    }

    std::vector<uint32_t> m_handles;
    int32_t m_particleDraws = 0;
};

/// The renderer service and a job queue in their slots, and an initialised manager.
class EffectsManagerTest : public GpuDeviceTest
{
protected:
    EffectsManagerTest()
        : m_previousRenderer(GetService<RendererService>(EService_RendererService)),
          m_previousQueue(GetService<JobQueue>(EService_JobQueue))
    {
        SetService<RendererService>(EService_RendererService, &m_facade);
        SetService<JobQueue>(EService_JobQueue, &m_queue);
        m_effects = std::make_unique<PooledVisualEffects>();
        m_effects->Initialise();
    }
    ~EffectsManagerTest() override
    {
        m_effects.reset();
        for (int run = 0; run < 10 && !m_queue.IsIdle(); ++run)
            m_queue.Run();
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
        {e.GetSparks().GetFreeCount(), 16},        {e.GetLooseSurfaces().GetFreeCount(), 6},
        {e.GetBodies().GetFreeCount(), 3},         {e.GetExhausts().GetFreeCount(), 6},
        {e.GetTyreSmokes().GetFreeCount(), 6},     {e.GetSplashes().GetFreeCount(), 4},
        {e.GetBulletImpacts().GetFreeCount(), 16}, {e.GetExplosions().GetFreeCount(), 6},
        {e.GetCrashDebris().GetFreeCount(), 4},    {e.GetCrashDust().GetFreeCount(), 1},
        {e.GetDetachedParts().GetFreeCount(), 8},  {e.GetWaterGlitters().GetFreeCount(), 1},
        {e.GetCharacterContacts().GetFreeCount(), 16}, {e.GetSkidStrips().GetFreeCount(), 4},
    };
    for (const auto& [made, count] : pools)
        EXPECT_EQ(made, count);
    for (int32_t n = 0; n < PooledVisualEffects::kSkidStrips; ++n)
        ASSERT_NE(e.GetSkidStrip(n), nullptr);
    SkidMarkStrip* strip = nullptr;
    Holder holder;
    e.AcquireSkidMarkStrip(&holder, &strip);
    EXPECT_EQ(strip, e.GetSkidStrip(0)) << "made 3, 2, 1, 0 onto the free list: 0 comes off first";
    EXPECT_EQ(e.GetSkidStrip(0)->GetIdWord(), (1087u << 16) | 0u);
    e.ReleaseSkidMarkStrip(&strip);
}

TEST_F(EffectsManagerTest, AFullPoolGoesToTheFirstLessImportantHolderInUsedListOrder)
{
    // Holders of 7, 9 and 5 fill the three body effects, in that order.
    Holder seven(7), nine(9), five(5), six(6), eight(8), alsoEight(8);
    VehicleBodyEffect* held[3] = {};
    Holder* const holders[3] = {&seven, &nine, &five};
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
    m_effects->AcquireTyreSmokeEffect(nullptr, &late);
    EXPECT_EQ(late, first) << "after 120 steps without particles the first is idle";
    EXPECT_EQ(held[0], nullptr);
    EXPECT_EQ(m_effects->GetTyreSmokes().GetUsedCount(), 6);

    TyreSmokeEffect* const second = held[1];
    TyreSmokeEffect* again = nullptr;
    m_effects->AcquireTyreSmokeEffect(nullptr, &again);
    EXPECT_EQ(again, second) << "the next idle one, not the one just handed out";
    EXPECT_EQ(held[1], nullptr);
    for (TyreSmokeEffect*& effect : held)
        if (effect != nullptr)
            m_effects->ReleaseTyreSmokeEffect(&effect);
    m_effects->ReleaseTyreSmokeEffect(&late);
    m_effects->ReleaseTyreSmokeEffect(&again);
    EXPECT_EQ(m_effects->GetTyreSmokes().GetFreeCount(), 6);
}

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

    ExhaustEffect* stale = kept;   // a copy of another holder's pointer, or a second release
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
    for (int32_t i = 0; i < PooledVisualEffects::kSparks; ++i)
        sparks.push_back(m_effects->AcquireSparksEffect());
    for (int32_t i = 0; i < PooledVisualEffects::kSparks; ++i)
    {
        ASSERT_NE(sparks[i], nullptr);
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
    m_effects.reset();
    EXPECT_EQ(body, nullptr);
    EXPECT_EQ(strip, nullptr);
    EXPECT_EQ(glitter, nullptr);
}

TEST_F(EffectsManagerTest, ASinkingCarSplashesThroughTheCarsSeam)
{
    void* const previous = std::exchange(ServiceTable[VisualEffectsManager::kServiceNumber], m_effects.get());
    ASSERT_NE(GetCarDynamicsSeams().m_sinkBurst, nullptr);
    GetCarDynamicsSeams().m_sinkBurst({5.0f, 0.0f, 5.0f, 1.0f});
    ServiceTable[VisualEffectsManager::kServiceNumber] = previous;
    EXPECT_EQ(m_effects->GetSplashes().CountStarted(), 1);
}
} // namespace
