/*
 * Runs the particle effect library from entry bytes to drawing: entries are built in memory,
 * loaded through a chunk archive, and their effects are started, stopped, updated and drawn while
 * the tests check what the shared pool has left. The fixture attaches three definitions and
 * creates the pool before each test; some tests then attach an entry of their own. Reports about
 * bad data go through a hook into g_lines. Each call of Update is one world step, and effects age
 * on every second one, so the loops count two calls for a 60 Hz frame.
 */
#include "effects/particles/ParticleEffectFileLibrary.h"

#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/files/DataFileReport.h"
#include "core/registry/ServiceTable.h"
#include "effects/particles/ParticlePool.h"
#include "render/core/RenderView.h"
#include "render/queue/DrawSubmission.h"
#include "tests/effects/ParticleEffectBytes.h"
#include "tests/effects/RecordingParticleResource.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace
{
constexpr uint32_t kSmoke = 1001; // looping, one emitter of 100 particles
constexpr uint32_t kBurst = 1002; // one-shot
constexpr uint32_t kBig = 1003;   // looping, 2000 particles

// Lines caught by KeepLine. The hook is a plain function with no object to reach, so they live
// outside the fixture and SetUp has to empty them for each test.
std::vector<std::string> g_lines;
void KeepLine(const char* line)
{
    g_lines.emplace_back(line);
}

class ParticleEffectLibraryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_previousHook = SetDataReportHook(&KeepLine);
        ForgetDataReports();
        g_lines.clear();
        ParticleEffectBytes bytes;
        // The emitter arguments are rate per second, duration in seconds and life in seconds. An
        // endless emitter of rate 50 and life 2 holds 50 x 2 = 100 particles at once.
        bytes.AddDefinition(kSmoke, kEffectFlagLooping, 3.0f,
                            {ParticleEffectBytes::MakeEmitter(50, 1, 2, kEmitterFlagEndless)});
        bytes.AddDefinition(kBurst, 0, 2.0f, {ParticleEffectBytes::MakeEmitter(60, 1, 0.5f)});
        bytes.AddDefinition(kBig, kEffectFlagLooping, 5.0f,
                            {ParticleEffectBytes::MakeEmitter(1000, 1, 2, kEmitterFlagEndless)});
        Attach(bytes.Build());
        m_library.CreateParticlePool(&m_resource);
    }
    void TearDown() override { SetDataReportHook(m_previousHook); }

    // Wraps the entry in a one-entry archive image and loads the library from it. A second call
    // replaces the definitions of the first, which the tests with their own entries rely on. The
    // ASSERT macros return from this helper alone, so a test that calls it runs on after a failure
    // here.
    void Attach(const std::vector<uint8_t>& entry)
    {
        ChunkArchiveWriter writer;
        ASSERT_TRUE(writer.AddEntry(ParticleEffectFileLibrary::kTag, 0, entry.data(), uint32_t(entry.size())));
        std::string error;
        ASSERT_TRUE(writer.Write(m_image, error)) << error;
        ASSERT_TRUE(m_archive.AttachImage(m_image.data(), m_image.size()));
        m_library.AttachChunk(m_archive, 0);
    }
    static Matrix44 At(float x, float y, float z)
    {
        Matrix44 m = Matrix44::Identity();
        m.m_rows[3] = {x, y, z, 1.0f};
        return m;
    }
    ParticlePool& Pool() { return *GetService<ParticlePool>(EWorldService_ParticlePool); }

    // Members are destroyed in reverse order, so the library goes before the resource its pool was
    // created with.
    RecordingParticleResource m_resource;
    ParticleEffectFileLibrary m_library;
    // The archive is attached by pointer and size, so the image is a member that outlives Attach.
    std::vector<uint8_t> m_image;
    ChunkArchive m_archive;
    DataReportHook m_previousHook = nullptr;
};
} // namespace

TEST_F(ParticleEffectLibraryTest, TheEntryLoadsWithBudgetsAndFrames)
{
    ASSERT_EQ(m_library.GetDefinitionCount(), 3u);
    const ParticleEffectDefinition* smoke = m_library.FindEffect(kSmoke);
    ASSERT_NE(smoke, nullptr);
    EXPECT_TRUE(smoke->IsLooping());
    EXPECT_FLOAT_EQ(smoke->GetCullRadius(), 3.0f);
    EXPECT_EQ(smoke->GetParticleBudget(), 100) << "endless: life x rate";
    // The budget covers the particles alive together, not all that are emitted. The burst gives
    // out 60 in its one second, but each lives half a second: 60 x 0.5 = 30.
    EXPECT_EQ(m_library.FindEffect(kBurst)->GetParticleBudget(), 30) << "rate x life";
    EXPECT_FLOAT_EQ(smoke->GetEmitter(0).GetFloat(EEmitterWord_Life), 120.0f) << "seconds to frames";
    EXPECT_EQ(m_library.FindEffect(7), nullptr);
    EXPECT_TRUE(g_lines.empty());
}

TEST_F(ParticleEffectLibraryTest, TheWrongStartForTheKindGivesAnEmptyHandle)
{
    EXPECT_TRUE(m_library.StartOneShotEffect(kSmoke, At(0, 0, 0)).IsNull());
    EXPECT_TRUE(m_library.StartLoopingEffect(kBurst, At(0, 0, 0)).IsNull());
    EXPECT_TRUE(m_library.StartLoopingEffect(99, At(0, 0, 0)).IsNull());
    EXPECT_EQ(m_library.GetLiveInstances().m_count, 0u);
    ParticleEffectHandle smoke = m_library.StartLoopingEffect(kSmoke, At(0, 0, 0));
    EXPECT_TRUE(smoke.IsValid());
    // The start takes one of the 45 instances and reserves the full budget of 100 particles,
    // before any update has run.
    EXPECT_EQ(Pool().CountFreeInstances(), 44u);
    EXPECT_EQ(Pool().GetFreeParticleCapacity(), 4450u - 100u);
}

TEST_F(ParticleEffectLibraryTest, AStaleHandleStaysInvalidWhenItsInstanceIsReused)
{
    ParticleEffectHandle first = m_library.StartLoopingEffect(kSmoke, At(0, 0, 0));
    ParticleEffectHandle copy = first;
    m_library.KillEffect(first);
    EXPECT_TRUE(first.IsNull());
    // The freed record goes to the end of the free list: start until it comes back.
    ParticleEffectHandle second;
    // At most 45 starts are needed, one for each record, and they fit the pool: 45 x 30 = 1350 of
    // 4450 particles. No update runs, so the bursts stay alive and each start has to take another
    // record.
    for (uint32_t i = 0; i < ParticlePool::kInstanceCount && second.m_instance != copy.m_instance; ++i)
        second = m_library.StartOneShotEffect(kBurst, At(1, 0, 0));
    ASSERT_EQ(second.m_instance, copy.m_instance) << "the same record comes back";
    ASSERT_TRUE(second.IsValid());
    // Both handles now point at the same record, so the pointer alone cannot tell them apart;
    // validity has to depend on which use of the record a handle was made for.
    EXPECT_FALSE(copy.IsValid());
    EXPECT_FALSE(m_library.SetEffectTransform(copy, At(5, 5, 5)));
    EXPECT_FALSE(m_library.StopEffect(copy));
    EXPECT_FLOAT_EQ(second.m_instance->GetPosition().x, 1.0f);
}

TEST_F(ParticleEffectLibraryTest, OneShotsReplaceTheFarthestLoopingEffectAndLoopingOnesOnlyAFartherOne)
{
    // Two big looping effects fill the pool's slots: 4000 of 4450.
    ParticleEffectHandle near = m_library.StartLoopingEffect(kBig, At(10, 0, 0));
    ParticleEffectHandle far = m_library.StartLoopingEffect(kBig, At(50, 0, 0));
    ASSERT_TRUE(near.IsValid());
    ASSERT_TRUE(far.IsValid());
    // Only 450 slots are free and this effect needs 2000, so another would have to give way. A
    // looping start may only replace an effect farther away than itself, and the farthest one, at
    // 50, is nearer than 60.
    ParticleEffectHandle notFarther = m_library.StartLoopingEffect(kBig, At(60, 0, 0));
    EXPECT_TRUE(notFarther.IsNull()) << "a looping effect farther than all others gets no room";
    EXPECT_TRUE(far.IsValid());
    // At 20 it is nearer than the effect at 50, which is killed for its 2000 slots; the one at 10
    // stays.
    ParticleEffectHandle nearer = m_library.StartLoopingEffect(kBig, At(20, 0, 0));
    EXPECT_TRUE(nearer.IsValid()) << "it takes the place of the farther one";
    EXPECT_FALSE(far.IsValid());
    EXPECT_TRUE(near.IsValid());

    // A one-shot whose budget does not fit replaces the farthest looping effect, wherever it is.
    for (int i = 0; i < 14; ++i)
        m_library.StartLoopingEffect(kSmoke, At(1, 0, 0));
    ParticleEffectHandle burst = m_library.StartOneShotEffect(kBurst, At(500, 0, 0));
    EXPECT_TRUE(burst.IsValid());
    EXPECT_FALSE(nearer.IsValid()) << "the farthest looping effect (20 m) made room";
}

TEST_F(ParticleEffectLibraryTest, StoppedEffectsDieWhenTheirParticlesHaveLivedAndUpdatesRunAtHalfRate)
{
    ParticleEffectHandle burst = m_library.StartOneShotEffect(kBurst, At(0, 0, 0));
    ParticleEffectInstance* const instance = burst.m_instance;
    m_library.Update();
    m_library.Update();
    EXPECT_EQ(instance->m_age, 1) << "every second world step";
    // These are 100 frames of 60 Hz, beyond the 60 + 30 = 90 after which the last particle is
    // gone.
    for (int step = 0; step < 2 * 100; ++step)
        m_library.Update();
    EXPECT_EQ(m_library.GetLiveInstances().m_count, 0u) << "60 frames of emission, 30 of life: gone";
    EXPECT_FALSE(burst.IsValid());
    EXPECT_EQ(Pool().GetFreeParticleCapacity(), 4450u);
    EXPECT_EQ(Pool().CountFreeEmitters(), 90u);

    ParticleEffectHandle smoke = m_library.StartLoopingEffect(kSmoke, At(0, 0, 0));
    ParticleEffectHandle kept = smoke;
    EXPECT_TRUE(m_library.StopEffect(smoke));
    EXPECT_TRUE(smoke.IsNull()) << "the stop clears the handle";
    EXPECT_TRUE(kept.IsValid()) << "the instance lives on until its particles are gone";
    for (int step = 0; step < 2 * 130; ++step)
        m_library.Update();
    EXPECT_FALSE(kept.IsValid());
}

TEST_F(ParticleEffectLibraryTest, DrawnParticlesInterpolateBetweenTwoUpdates)
{
    m_library.Update();
    // A draw shows the span between the last two 60 Hz updates, so an effect of age 5 is drawn
    // from 4 onwards. A world step is half a frame, so half a step adds 0.25. The second Update
    // falls between two 60 Hz updates and adds 0.5: 4 + 0.5 + 0.25 = 4.75.
    EXPECT_FLOAT_EQ(m_library.GetDrawTime(5, 0.0f), 4.0f);
    EXPECT_FLOAT_EQ(m_library.GetDrawTime(5, 0.5f), 4.25f);
    m_library.Update();
    EXPECT_FLOAT_EQ(m_library.GetDrawTime(5, 0.5f), 4.75f) << "one world step since the update";
}

TEST_F(ParticleEffectLibraryTest, FadingEmittersFadeOutBetween55And75Metres)
{
    EXPECT_FLOAT_EQ(ParticleEffectFileLibrary::DistanceFade(10.0f), 1.0f);
    EXPECT_FLOAT_EQ(ParticleEffectFileLibrary::DistanceFade(65.0f), 0.5f);
    EXPECT_FLOAT_EQ(ParticleEffectFileLibrary::DistanceFade(80.0f), 0.0f);

    // Both effects stand 80 m from the identity camera, so distance cannot account for their
    // different fades.
    ParticleEffectHandle smoke = m_library.StartLoopingEffect(kSmoke, At(0, 0, -80));
    ParticleEffectHandle burst = m_library.StartOneShotEffect(kBurst, At(0, 0, -80));
    m_library.Update();
    RenderView view(RenderView::kTypeMain);
    m_library.Draw(Matrix44::Identity(), view);
    EXPECT_FLOAT_EQ(smoke.m_instance->m_emitters.m_first->GetFade(), 0.0f) << "beyond 75 m: nothing drawn";
    EXPECT_FLOAT_EQ(burst.m_instance->m_emitters.m_first->GetFade(), 1.0f) << "only endless emitters fade";
}

TEST_F(ParticleEffectLibraryTest, DamagedDefinitionsAreRefusedWithALineAndTheRestLoad)
{
    struct Case
    {
        const char* m_name;
        ParticleEffectBytes::Emitter m_emitter;
        const char* m_expected;
    };
    auto keyed = ParticleEffectBytes::MakeEmitter(10, 1, 1);
    keyed.m_keys.push_back({0.5f, 0, 68, 1.0f});
    auto manyKeys = ParticleEffectBytes::MakeEmitter(10, 1, 1);
    manyKeys.m_keys.assign(11, {0.5f, 0, 4, 1.0f});
    auto infinite = ParticleEffectBytes::MakeEmitter(std::numeric_limits<float>::infinity(), 1, 1);
    auto notANumber = ParticleEffectBytes::MakeEmitter(10, 1, std::numeric_limits<float>::quiet_NaN());
    auto greedy = ParticleEffectBytes::MakeEmitter(5000, 1, 1, kEmitterFlagEndless);
    // Rate 0 asks no particles however long they live; the life itself is what is refused.
    auto ageless = ParticleEffectBytes::MakeEmitter(0, 1, 1.0e30f, kEmitterFlagEndless);
    auto pastTheStart = ParticleEffectBytes::MakeEmitter(0, 1, -9.0e30f);
    auto endless = ParticleEffectBytes::MakeEmitter(10, 3.0e38f, 1);
    // The emitter's own life of 1 second is within the limit and only the key goes past it, so the
    // keys have to be checked too.
    auto keyedLife = ParticleEffectBytes::MakeEmitter(0, 1, 1);
    keyedLife.m_keys.push_back({0.5f, 0, EEmitterWord_ExtraLife, 1.0e9f});
    const Case cases[] = {
        {"key word", keyed, "key outside"},
        {"keys", manyKeys, "more than 10 keys"},
        {"rate", infinite, "finite"},
        {"life", notANumber, "finite"},
        {"budget", greedy, "4450"},
        {"huge life", ageless, "longer than 3600 seconds"},
        {"huge negative life", pastTheStart, "longer than 3600 seconds"},
        {"huge duration", endless, "longer than 3600 seconds"},
        {"keyed life", keyedLife, "key giving a life or duration longer than 3600 seconds"},
    };
    for (const Case& c : cases)
    {
        g_lines.clear();
        ForgetDataReports();
        ParticleEffectBytes bytes;
        // The damaged definition sits between two sound ones, so finding 3 shows that the loader
        // can step over 2 and go on at the right place.
        bytes.AddDefinition(1, 0, 1.0f, {ParticleEffectBytes::MakeEmitter(10, 1, 1)});
        bytes.AddDefinition(2, 0, 1.0f, {c.m_emitter});
        bytes.AddDefinition(3, 0, 1.0f, {ParticleEffectBytes::MakeEmitter(10, 1, 1)});
        ParticleEffectFile file;
        std::vector<std::string> refusals;
        const std::vector<uint8_t> entry = bytes.Build();
        file.Load(entry.data(), uint32_t(entry.size()), [&](const std::string& r) { refusals.push_back(r); });
        EXPECT_EQ(file.GetCount(), 2u) << c.m_name;
        EXPECT_NE(file.Find(3), nullptr) << c.m_name;
        EXPECT_EQ(file.Find(2), nullptr) << c.m_name;
        ASSERT_EQ(refusals.size(), 1u) << c.m_name;
        EXPECT_NE(refusals[0].find(c.m_expected), std::string::npos) << refusals[0];
    }
}

TEST_F(ParticleEffectLibraryTest, AnEntryCutShortLoadsWhatLiesBeforeTheCutAndReportsIt)
{
    ParticleEffectBytes bytes;
    bytes.AddDefinition(1, 0, 1.0f, {ParticleEffectBytes::MakeEmitter(10, 1, 1)});
    bytes.AddDefinition(2, 0, 1.0f, {ParticleEffectBytes::MakeEmitter(10, 1, 1)});
    std::vector<uint8_t> entry = bytes.Build();
    // The 40 bytes come off the end of the second definition, so the first is still whole.
    entry.resize(entry.size() - 40);
    Attach(entry);
    EXPECT_EQ(m_library.GetDefinitionCount(), 1u);
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_NE(g_lines[0].find("reaches past the entry"), std::string::npos) << g_lines[0];

    // A count of definitions far beyond the entry is caught the same way.
    std::vector<uint8_t> huge = bytes.Build();
    // The count fills the first four bytes, low byte first, so this turns 2 into 0x7F000002.
    // Loading has to stop at the first definition that does not fit, with one refusal in all and
    // not one for each definition claimed.
    huge[3] = 0x7F;
    ParticleEffectFile file;
    int refused = 0;
    file.Load(huge.data(), uint32_t(huge.size()), [&](const std::string&) { ++refused; });
    EXPECT_EQ(file.GetCount(), 2u);
    EXPECT_EQ(refused, 1);
}

TEST_F(ParticleEffectLibraryTest, APrewarmedEndlessEffectAtRateZeroIsRefusedOrStartsWithinItsPrewarmLimit)
{
    constexpr uint32_t kHuge = 2001;
    constexpr uint32_t kLong = 2002;
    ParticleEffectBytes bytes;
    bytes.AddDefinition(kHuge, kEffectFlagLooping | kEffectFlagPrewarm, 1.0f,
                        {ParticleEffectBytes::MakeEmitter(0, 1, 1.0e30f, kEmitterFlagEndless)});
    // 3000 seconds stays under the limit of 3600, so this definition loads, and its prewarm has to
    // be bounded by the start instead.
    bytes.AddDefinition(kLong, kEffectFlagLooping | kEffectFlagPrewarm, 1.0f,
                        {ParticleEffectBytes::MakeEmitter(0, 1, 3000.0f, kEmitterFlagEndless)});
    g_lines.clear();
    Attach(bytes.Build());
    ASSERT_EQ(g_lines.size(), 1u) << "one line for the refused definition";
    EXPECT_NE(g_lines[0].find("2001"), std::string::npos) << g_lines[0];
    EXPECT_EQ(m_library.FindEffect(kHuge), nullptr);

    // An hour-long life within the limit: the start runs a bounded prewarm, not 180000 frames.
    ParticleEffectHandle handle = m_library.StartLoopingEffect(kLong, At(0, 0, 0));
    ASSERT_TRUE(handle.IsValid());
    EXPECT_EQ(handle.m_instance->m_age, ParticleEffectFileLibrary::kMostPrewarmFrames);
    EXPECT_TRUE(handle.m_instance->m_alive);
}

TEST_F(ParticleEffectLibraryTest, OneShotsOfNoLifeRetireOnTheirFirstUpdateAndSixtyInARowAllStart)
{
    // Zero, negative, and a life shorter than one frame: 0.01 seconds is 0.6 of a 60 Hz frame.
    const float lives[] = {0.0f, -1.0f, 0.01f};
    uint32_t id = 3000;
    ParticleEffectBytes bytes;
    for (float life : lives)
        bytes.AddDefinition(id++, 0, 1.0f, {ParticleEffectBytes::MakeEmitter(60, 0, life)});
    Attach(bytes.Build());
    id = 3000;
    for (float life : lives)
    {
        SCOPED_TRACE(life);
        ParticleEffectHandle handle = m_library.StartOneShotEffect(id++, At(0, 0, 0));
        ASSERT_TRUE(handle.IsValid());
        ParticleEffectInstance* const instance = handle.m_instance;
        // Its first 60 Hz update (world steps run them every second step).
        for (int step = 0; step < 2 && instance->m_age == 0; ++step)
            m_library.Update();
        // Which of the two steps runs the update depends on how many went before. The first effect
        // uses up three steps in all, so the second one meets its first update only on its second
        // step.
        ASSERT_EQ(instance->m_age, 1);
        // An effect ends in two stages: m_alive goes false here, and the next 60 Hz update retires
        // the instance and makes the handle invalid.
        EXPECT_FALSE(instance->m_alive) << "its particles have all lived at the stop";
        m_library.Update();
        m_library.Update();
        EXPECT_FALSE(handle.IsValid()) << "killed on the next 60 Hz update";
        EXPECT_EQ(m_library.GetLiveInstances().m_count, 0u);
    }
    // More one-shots than the pool's 45 instances, one after the other, each a frame apart.
    for (int i = 0; i < 60; ++i)
    {
        // With 45 instances, the 46th start needs a retired one to have come back. The two world
        // steps of each round give one 60 Hz update.
        const ParticleEffectHandle handle = m_library.StartOneShotEffect(3000 + uint32_t(i % 3), At(0, 0, 0));
        EXPECT_TRUE(handle.IsValid()) << "start " << i;
        m_library.Update();
        m_library.Update();
    }
    EXPECT_LE(m_library.GetLiveInstances().m_count, 2u);
}
