// The level chunk kinds at their handlers: versions, checks, events, the special managers and the
// look-ups, on synthetic entries.
#include "core/app/application/DevReport.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/world/ChunkBytes.h"
#include "tests/support/world/DataReportCapture.h"
#include "tools/content/GroundDataWriter.h"
#include "tools/content/StaticRegionWriter.h"
#include "world/chunks/JnrChunk.h"
#include "world/chunks/GebrChunkManager.h"
#include "world/chunks/KindCodeMapper.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/chunks/LevelChunkLookups.h"
#include "world/chunks/LookupTables.h"
#include "world/chunks/SceneChunkManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace LevelChunkKinds;

namespace
{
/// Records every event with its key.
class RecordingListener final : public ResourceListener
{
public:
    void OnResourceEvent(const ResourceEvent& event, uint32_t key) override
    {
        // HasData() is read while the callback runs, so m_hasData tells whether the data was still
        // there when the event was sent. An event without a handler is recorded as false.
        m_events.push_back({event.m_event, event.m_handler, event.m_objectType, key,
                            event.m_handler != nullptr && event.m_handler->HasData()});
    }
    struct Seen
    {
        int32_t m_event;
        ChunkHandler* m_handler;
        int32_t m_objectType;
        uint32_t m_key;
        bool m_hasData;
    };
    std::vector<Seen> m_events;
};

/// Valid data of each kind, the least its check accepts.
std::vector<uint8_t> ValidData(uint32_t tag)
{
    // Each write extends the buffer as far as it reaches, so the last one also sets the entry's
    // length: the zero at 648 makes a GEBR entry 652 bytes, the one at 24 + 92 a PROP entry 120.
    // DamagedCases() counts on these lengths; padding an entry here could turn its count and
    // offset cases into valid data. A tag without a branch gives an empty vector.
    ChunkBytes b;
    // An offset equal to the entry's length passes where nothing has to be read behind it: both
    // SCND words of 16 point at the end of its 16 bytes, and IRDT's 72 at the end of its one
    // 24-byte room.
    if (tag == kJnr)
        return JnrChunk::Build(StaticRegionWriter::Normal(64.0f, 4, 0.0f, 0.0f).Write(), 7);
    else if (tag == kGepm)
        b.U32(0, 3).U32(4, 8).U32(8, 0);
    else if (tag == kGebi)
        b.U32(0, 4).U32(4, 0);
    else if (tag == kGrtd)
    {
        GroundDataWriter ground(1, 1, 0.0f, 0.0f, 1.0f, 1.0f);
        ground.SetOnePlane(0, ground.AddLevelSurface(0.0f, 0));
        return ground.Write();
    }
    else if (tag == kGebr)
        b.U32(0, 1).U32(4, 2).U32(8, 3).U32(12, 0xAA).U32(648, 0);
    else if (tag == kAnod)
        b.U32(4, 1).U32(8, 12).U32(12 + 28, 5);
    else if (tag == kProp)
        b.U32(4, 1).U32(8, 24).U32(12, 24).U32(16, 24).U32(20, 24).U16(24 + 12, 5).U32(24 + 92, 0);
    else if (tag == kAsrd)
        b.U32(0, 12).U16(4, 1).U32(8, kEntityCheckWord).U32(12, 0).U32(24, 0);
    else if (tag == kAtrd)
        b.U32(0, 32).U32(4, 1).U32(28, kEntityCheckWord).U32(32, 40).U32(36, 40);
    else if (tag == kScnd)
        b.U32(0, 16).U32(4, 16).U32(12, 1);
    else if (tag == kIrdt)
        b.U32(16, 1).U32(20, 48).U32(28, 48).U32(36, 48).U32(44, 72).U32(48 + 16, 0).U32(48 + 20, 0);
    else if (tag == kPrjt)
        b.U32(0, 77).U32(4, 0);
    return b.m_bytes;
}

struct KindCase
{
    const char* m_name;
    uint32_t m_tag;
    int m_service;
    std::vector<uint8_t> m_accepted;
    // The nearest versions outside the accepted ones, such as 4 and 7 around JNR's 5 and 6. GEBR
    // accepts 0 and has nothing below it, so it lists 1 and 255. PRJT accepts up to 255, the most
    // a uint8_t holds, and its empty list gives the refusal loop no pass.
    std::vector<uint8_t> m_refused;
};

const std::vector<KindCase>& KindCases()
{
    static const std::vector<KindCase> s_cases = {
        {"JNR", kJnr, EService_JnrChunkManager, {5, 6}, {4, 7}},
        {"GEPM", kGepm, EService_GepmChunkManager, {3, 4}, {2, 5}},
        {"GEBI", kGebi, EService_GebiChunkManager, {9, 10}, {8, 11}},
        {"GRTD", kGrtd, EService_GroundDataManager, {1, 2}, {0, 3}},
        {"GEBR", kGebr, EService_GebrChunkManager, {0}, {1, 255}},
        {"ANOD", kAnod, EService_AnodChunkManager, {3, 4}, {2, 5}},
        {"PROP", kProp, EService_PropChunkManager, {2, 3}, {1, 4}},
        {"ASRD", kAsrd, EService_ActiveEntityFacadeA, {2, 3}, {1, 4}},
        {"ATRD", kAtrd, EService_ActiveEntityFacadeB, {2, 3}, {1, 4}},
        {"SCND", kScnd, EService_SceneChunkFacadeA, {2, 3}, {1, 4}},
        {"IRDT", kIrdt, EService_SceneChunkFacadeB, {3}, {2, 4}},
        {"PRJT", kPrjt, EService_PrjtChunkManager, {0, 1, 200, 255}, {}},
    };
    return s_cases;
}

class ChunkKindFixture : public ::testing::Test
{
protected:
    ChunkKindFixture()
    {
        // The hook is a plain function pointer, so the lambda can capture nothing and writes to
        // the static list instead. That list outlives each test; without the clear() below a test
        // would count the reports of the one before.
        m_previousHook = SetDevReportHook([](const char* message, const char*, const char*, int) {
            DevReports().push_back(message);
        });
        DevReports().clear();
        StoreCreatedService(EService_SceneChunkManager);
    }
    ~ChunkKindFixture() override
    {
        // Managers go first, while m_images still holds the archives their handlers were attached
        // to, as members are destroyed after this body. The scene chunk manager outlasts the
        // facades that report to it, and the hook is restored last so that reports during teardown
        // still reach DevReports().
        for (int number : m_made)
            DestroyServiceInSlot<ChunkManager>(number);
        DestroyService<SceneChunkManager>(EService_SceneChunkManager);
        SetDevReportHook(m_previousHook);
    }
    static std::vector<std::string>& DevReports()
    {
        static std::vector<std::string> s_reports;
        return s_reports;
    }

    ChunkManager& Manager(int number)
    {
        // An occupied slot is reused and not recorded again, so m_made names a slot once and the
        // destructor destroys its manager once.
        if (ServiceTable[number] == nullptr)
        {
            StoreCreatedService(number);
            m_made.push_back(number);
        }
        return *GetServiceInSlot<ChunkManager>(number);
    }
    /// Hands one entry to a fresh handler of the manager; answers the handler.
    ChunkHandler* Attach(ChunkManager& manager, uint32_t tag, uint8_t version, const std::vector<uint8_t>& bytes)
    {
        auto* handler = static_cast<ChunkHandler*>(manager.GetChunkInterface());
        if (handler == nullptr)
            return nullptr;
        // Each image sits on the heap behind its own pointer, so its address holds when m_images
        // grows, and it stays until the fixture goes.
        m_images.push_back(std::make_unique<ChunkImage>());
        m_images.back()->Add(tag, version, bytes);
        EXPECT_TRUE(m_images.back()->Attach());
        handler->AttachChunk(m_images.back()->Archive(), 0);
        return handler;
    }
    /// Whether anyone can hear the manager's events: GEBR and PRJT data have no listeners (their
    /// consumers read the slots and handlers); the scene facades tell the scene chunk manager's.
    static bool Heard(ChunkManager& manager)
    {
        // A facade counts as heard whatever its own listener capacity is, so it is recognised by
        // its address in one of the two scene slots.
        return manager.ListenerCapacity() != 0 || &manager == GetService<ChunkManager>(EService_SceneChunkFacadeA) ||
               &manager == GetService<ChunkManager>(EService_SceneChunkFacadeB);
    }
    void Listen(ChunkManager& manager, uint32_t key = 9)
    {
        if (!Heard(manager))
            return;
        if (&manager == GetService<ChunkManager>(EService_SceneChunkFacadeA) ||
            &manager == GetService<ChunkManager>(EService_SceneChunkFacadeB))
            GetService<SceneChunkManager>(EService_SceneChunkManager)->SetListener(&m_listener, key);
        else
            manager.SetListener(&m_listener, key);
    }

    ServiceRegistryScope m_registry;
    DataReportCapture m_reports;
    DevReportHook m_previousHook = nullptr;
    RecordingListener m_listener;
    std::vector<int> m_made;
    std::vector<std::unique_ptr<ChunkImage>> m_images;
};

class ChunkKindTest : public ChunkKindFixture, public ::testing::WithParamInterface<KindCase>
{
};
} // namespace

// Each version detaches and releases its handler before the next is attached, so the manager holds
// one handler at most, and the final count of 0 covers both the heard and the silent path.
TEST_P(ChunkKindTest, AcceptedVersionsKeepTheDataAndRefusedOnesAttachWithNone)
{
    const KindCase& kind = GetParam();
    ChunkManager& manager = Manager(kind.m_service);
    EXPECT_EQ(manager.GetTag(), kind.m_tag);
    Listen(manager);
    for (bool accepted : {true, false})
    {
        for (uint8_t version : accepted ? kind.m_accepted : kind.m_refused)
        {
            m_listener.m_events.clear();
            ChunkHandler* const handler = Attach(manager, kind.m_tag, version, ValidData(kind.m_tag));
            ASSERT_NE(handler, nullptr);
            EXPECT_EQ(handler->HasData(), accepted) << int(version);
            // Without room for listeners only the data rule is left to check. The handler is
            // released here because continue skips the release below.
            if (!Heard(manager))
            {
                EXPECT_TRUE(m_listener.m_events.empty());
                handler->DetachChunk();
                ChunkInterface* chunk = handler;
                manager.OnLoaderDestroyed(chunk);
                continue;
            }
            ASSERT_EQ(m_listener.m_events.size(), 1u) << int(version);
            EXPECT_EQ(m_listener.m_events[0].m_event, ResourceEvent::EEvent_Attached);
            EXPECT_EQ(m_listener.m_events[0].m_handler, handler);
            EXPECT_EQ(m_listener.m_events[0].m_hasData, accepted);
            EXPECT_EQ(m_listener.m_events[0].m_key, 9u);
            // SCND and IRDT events reach the same listener through the scene chunk manager; the
            // object type keeps them apart, 54 against 55, while the other heard kinds send 0.
            EXPECT_EQ(m_listener.m_events[0].m_objectType,
                      kind.m_tag == kScnd ? 54 : kind.m_tag == kIrdt ? 55 : 0);

            handler->DetachChunk();
            ASSERT_EQ(m_listener.m_events.size(), 2u);
            EXPECT_EQ(m_listener.m_events[1].m_event, ResourceEvent::EEvent_Detached);
            EXPECT_EQ(m_listener.m_events[1].m_hasData, accepted) << "the detached event comes before the data goes";
            EXPECT_FALSE(handler->HasData());
            // OnLoaderDestroyed() takes the pointer by reference and clears it, so it needs a
            // ChunkInterface* variable of its own; the ChunkHandler* const cannot be passed.
            ChunkInterface* chunk = handler;
            manager.OnLoaderDestroyed(chunk);
            EXPECT_EQ(chunk, nullptr);
        }
    }
    EXPECT_EQ(manager.HandlerCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChunkKindTest, ::testing::ValuesIn(KindCases()),
                         [](const ::testing::TestParamInfo<KindCase>& entry) { return std::string(entry.param.m_name); });

namespace
{
struct DamagedCase
{
    const char* m_name;
    uint32_t m_tag;
    int m_service;
    std::vector<uint8_t> m_bytes;
};

// Overwrites one 32-bit word of valid data, so a refusal can only come from that word. The word
// has to lie inside the entry; writing past the end would lengthen it and change what is tested.
std::vector<uint8_t> Damaged(uint32_t tag, size_t at, uint32_t value)
{
    ChunkBytes b;
    b.m_bytes = ValidData(tag);
    b.U32(at, value);
    return b.m_bytes;
}

// Some cases worked through from ValidData(): ANOD is 44 bytes with its one record at 12, so
// offset 13 pushes the record a byte past the end. ATRD with 3 classes needs 4 offsets, from 32 to
// 48, but has 40 bytes; AtrdFalling puts a class start of 41 before an end of 40. 81 IRDT rooms
// would reach 48 + 81 * 24 = 1992 in 72 bytes.
const std::vector<DamagedCase>& DamagedCases()
{
    // The entries built by hand: AsrdCount claims 9 entries, which with the closing one need 10 *
    // 8 bytes from 12 on, but the data ends at 24. PrjtTriangles needs 9 * 3 index bytes from 24
    // on and has one. PrjtVertexIndex names vertices 0, 1 and 2 but stores a single vertex, at 27
    // to 29. GebrNoRowTable is one byte short of the valid 652.
    static const std::vector<DamagedCase> s_cases = {
        {"JnrShortHeader", kJnr, EService_JnrChunkManager, std::vector<uint8_t>(12, 0)},
        {"JnrOffsetA", kJnr, EService_JnrChunkManager, Damaged(kJnr, 0, 1000)},
        {"JnrCountA", kJnr, EService_JnrChunkManager, Damaged(kJnr, 4, 2)},
        {"JnrCountB", kJnr, EService_JnrChunkManager, Damaged(kJnr, 12, 1000)},
        {"JnrRegionTag", kJnr, EService_JnrChunkManager, Damaged(kJnr, JnrChunk::kHeaderBytes, 0)},
        {"GepmBlob", kGepm, EService_GepmChunkManager, Damaged(kGepm, 4, 12)},
        {"GebiOffset", kGebi, EService_GebiChunkManager, Damaged(kGebi, 0, 9)},
        {"GrtdVersion", kGrtd, EService_GroundDataManager, Damaged(kGrtd, 4, 1002)},
        {"GrtdTreeTable", kGrtd, EService_GroundDataManager, Damaged(kGrtd, 60, 77)},
        {"GebrShort", kGebr, EService_GebrChunkManager, std::vector<uint8_t>(11, 0)},
        {"GebrNoRowTable", kGebr, EService_GebrChunkManager, std::vector<uint8_t>(651, 0)},
        {"AnodCount", kAnod, EService_AnodChunkManager, Damaged(kAnod, 4, 2)},
        {"AnodOffset", kAnod, EService_AnodChunkManager, Damaged(kAnod, 8, 13)},
        {"PropCount", kProp, EService_PropChunkManager, Damaged(kProp, 4, 2)},
        {"PropOffset20", kProp, EService_PropChunkManager, Damaged(kProp, 20, 500)},
        {"AsrdCheckWord", kAsrd, EService_ActiveEntityFacadeA, Damaged(kAsrd, 8, 26)},
        {"AsrdCount", kAsrd, EService_ActiveEntityFacadeA, ChunkBytes().U32(0, 12).U16(4, 9).U32(8, 27).U32(20, 0).m_bytes},
        {"AsrdEntryOffset", kAsrd, EService_ActiveEntityFacadeA, Damaged(kAsrd, 12, 999)},
        {"AtrdCheckWord", kAtrd, EService_ActiveEntityFacadeB, Damaged(kAtrd, 28, 28)},
        {"AtrdFalling", kAtrd, EService_ActiveEntityFacadeB, Damaged(kAtrd, 32, 41)},
        {"AtrdCount", kAtrd, EService_ActiveEntityFacadeB, Damaged(kAtrd, 4, 3)},
        {"ScndSecond", kScnd, EService_SceneChunkFacadeA, Damaged(kScnd, 4, 17)},
        {"IrdtRooms", kIrdt, EService_SceneChunkFacadeB, Damaged(kIrdt, 16, 81)},
        {"IrdtBoxIndex", kIrdt, EService_SceneChunkFacadeB, Damaged(kIrdt, 48 + 20, 1)},
        {"IrdtBoxCount", kIrdt, EService_SceneChunkFacadeB, Damaged(kIrdt, 48 + 16, 2)},
        {"PrjtModels", kPrjt, EService_PrjtChunkManager, Damaged(kPrjt, 4, 5)},
        {"PrjtTriangles", kPrjt, EService_PrjtChunkManager,
         ChunkBytes().U32(0, 1).U32(4, 1).U32(8, 12).U32(12, 9).U8(24, 0).m_bytes},
        {"PrjtVertexIndex", kPrjt, EService_PrjtChunkManager,
         ChunkBytes().U32(0, 1).U32(4, 1).U32(8, 12).U32(12, 1).U8(24, 0).U8(25, 1).U8(26, 2).U8(27, 0).U8(28, 0).U8(29, 0).m_bytes},
    };
    return s_cases;
}

class DamagedChunkTest : public ChunkKindFixture, public ::testing::WithParamInterface<DamagedCase>
{
};
} // namespace

TEST_P(DamagedChunkTest, DataWhoseOffsetsOrCountsLeaveTheEntryAttachesWithNoneAndIsReported)
{
    ChunkManager& manager = Manager(GetParam().m_service);
    Listen(manager);
    // The lowest accepted version passes the version rule, so the refusal has to come from the
    // data check.
    ChunkHandler* const handler = Attach(manager, GetParam().m_tag, manager.Rule().m_minVersion, GetParam().m_bytes);
    ASSERT_NE(handler, nullptr);
    EXPECT_FALSE(handler->HasData());
    if (Heard(manager))
    {
        ASSERT_EQ(m_listener.m_events.size(), 1u) << "a refused entry still tells its listeners";
        EXPECT_FALSE(m_listener.m_events[0].m_hasData);
    }
    EXPECT_FALSE(DataReportCapture::Lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Data, DamagedChunkTest, ::testing::ValuesIn(DamagedCases()),
                         [](const ::testing::TestParamInfo<DamagedCase>& entry) { return std::string(entry.param.m_name); });

TEST_F(ChunkKindFixture, TheEleventhRoadRegionIsRefusedAndTheLiveSlotsKeepTheirData)
{
    auto& gebr = static_cast<GebrChunkManager&>(Manager(EService_GebrChunkManager));
    std::vector<ChunkHandler*> handlers;
    // Region i carries i in its first header word and lands in slot 9 - i, so the words read back
    // below show which region a slot holds. If the eleventh had taken over slot 0, a 10 would
    // stand there.
    for (uint32_t i = 0; i < GebrChunkManager::kSlotCount + 1; ++i)
        handlers.push_back(Attach(gebr, kGebr, 0, ChunkBytes().U32(0, i).U32(4, 0).U32(8, 0).U32(12, 100 + i).U32(648, 0).m_bytes));
    // The highest free slot is taken first: the first region sits in slot 9, the tenth in slot 0.
    EXPECT_EQ(gebr.GetSlots()[9].m_header[0], 0u);
    EXPECT_EQ(gebr.GetSlots()[0].m_header[0], 9u) << "slot 0 keeps the tenth region";
    // The slot points into the handler's own data behind the header and holds no copy, so it is
    // good only while that handler keeps its data.
    EXPECT_EQ(gebr.GetSlots()[0].m_slot.m_data, handlers[9]->Data().Data() + GebrChunkManager::kHeaderBytes);
    ASSERT_FALSE(DevReports().empty());
    EXPECT_NE(DevReports().back().find("slots are bound"), std::string::npos);

    handlers[3]->DetachChunk();
    EXPECT_FALSE(gebr.GetSlots()[6].m_slot.IsBound()) << "the fourth region's slot is freed";
    handlers[10]->DetachChunk();   // was refused a slot: frees nothing
    EXPECT_TRUE(gebr.GetSlots()[0].m_slot.IsBound());
}

TEST_F(ChunkKindFixture, ASecondRoomTableReplacesTheFirst)
{
    auto& rooms = static_cast<SceneChunkFacadeB&>(Manager(EService_SceneChunkFacadeB));
    ChunkHandler* const first = Attach(rooms, kIrdt, 3, ValidData(kIrdt));
    EXPECT_EQ(rooms.GetRoomTable(), first);
    ChunkHandler* const second = Attach(rooms, kIrdt, 3, ValidData(kIrdt));
    EXPECT_EQ(rooms.GetRoomTable(), second);
    // Both handlers are live here, but the manager answers one table. A release has to compare its
    // handler with that table before clearing it, or the end of the first would drop the second.
    ChunkInterface* chunk = first;
    rooms.OnLoaderDestroyed(chunk);
    EXPECT_EQ(rooms.GetRoomTable(), second) << "releasing the replaced one keeps the newer";
    chunk = second;
    rooms.OnLoaderDestroyed(chunk);
    EXPECT_EQ(rooms.GetRoomTable(), nullptr);
}

TEST_F(ChunkKindFixture, ReleasingAHandlerFromTheMiddleKeepsTheOrderOfTheOthers)
{
    ChunkManager& manager = Manager(EService_GebiChunkManager);
    std::vector<ChunkInterface*> handlers;
    for (int i = 0; i < 4; ++i)
        handlers.push_back(manager.GetChunkInterface());
    ChunkInterface* middle = handlers[1];
    manager.OnLoaderDestroyed(middle);
    ASSERT_EQ(manager.HandlerCount(), 3u);
    EXPECT_EQ(manager.Handler(0), handlers[0]);
    // The later handlers move down one place; filling the gap with the last one would put
    // handlers[3] here.
    EXPECT_EQ(manager.Handler(1), handlers[2]);
    EXPECT_EQ(manager.Handler(2), handlers[3]);
}

TEST_F(ChunkKindFixture, FullHandlerListsAndListenerMapsRefuseWithAReport)
{
    ChunkManager& manager = Manager(EService_PropChunkManager);
    for (int i = 0; i < 6; ++i)
        EXPECT_NE(manager.GetChunkInterface(), nullptr);
    EXPECT_EQ(manager.GetChunkInterface(), nullptr) << "a seventh live PROP handler";
    RecordingListener other;
    EXPECT_TRUE(manager.SetListener(&m_listener, 1));
    // Registering again changes the key in place, so it needs no second entry and makes no report.
    // The two reports counted below are for the seventh handler and the other listener.
    EXPECT_TRUE(manager.SetListener(&m_listener, 2)) << "a listener already there takes the new key";
    EXPECT_FALSE(manager.SetListener(&other, 3));
    EXPECT_EQ(DevReports().size(), 2u);
}

TEST_F(ChunkKindFixture, TheIdLookupAnswersMinusOneUntilATableIsLoaded)
{
    IdLookupTable table;
    EXPECT_EQ(table.Find(7), -1);
    ChunkImage image;
    // Three pairs of 16-bit key and value from byte 8 on: 5 to 50, 7 to 70 and 7 to 71. A search
    // that settled on the last match for 7 would answer 71.
    image.Add(kGlut, 2, ChunkBytes().U32(0, 3).U16(8, 5).U16(10, 50).U16(12, 7).U16(14, 70).U16(16, 7).U16(18, 71).m_bytes);
    ASSERT_TRUE(image.Attach());
    table.AttachChunk(image.Archive(), 0);
    EXPECT_EQ(table.Find(7), 70) << "the first pair with the key";
    EXPECT_EQ(table.Find(5), 50);
    EXPECT_EQ(table.Find(6), -1);
    table.DetachChunk();
    EXPECT_EQ(table.Find(7), -1);
}

TEST_F(ChunkKindFixture, TheNamedRecordTableFindsAnEntryByItsSixteenBytes)
{
    NamedRecordTable table;
    uint8_t name[16] = {'M', 'I', 'S', 'S', 'I', 'O', 'N'};
    EXPECT_EQ(table.FindByName(name), nullptr);
    ChunkBytes bytes;
    // Two records of 24 bytes follow the count, at 4 and 28, each starting with its 16-byte name.
    // The zero at 48 fills the second up to 4 + 2 * 24 = 52.
    bytes.U32(0, 2).U8(4, 'A').U8(28, 'M').U8(29, 'I').U8(30, 'S').U8(31, 'S').U8(32, 'I').U8(33, 'O').U8(34, 'N').U32(48, 0);
    ChunkImage image;
    image.Add(kWorm, 3, bytes.m_bytes);
    ASSERT_TRUE(image.Attach());
    table.AttachChunk(image.Archive(), 0);
    const uint8_t* const found = table.FindByName(name);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found[0], 'M');
    // The text before the first zero is unchanged and only the last of the 16 bytes differs, so a
    // string compare would still match here.
    name[15] = 1;
    EXPECT_EQ(table.FindByName(name), nullptr);
}

TEST(KindCodeMapper, MapsEachKindCodeAndTheRestToOne)
{
    KindCodeMapper mapper;
    // Results 2 to 8 each come from a single code, while 0, 2, 9 and -1 all give 1, so a 1 does
    // not tell an unknown code from a known one.
    const int32_t expected[][2] = {{0, 1}, {1, 2}, {2, 1}, {3, 4}, {4, 3}, {5, 8}, {6, 5}, {7, 6}, {8, 7}, {9, 1}, {-1, 1}};
    for (const auto& pair : expected)
        EXPECT_EQ(mapper.MapCode(pair[0]), pair[1]) << pair[0];
    EXPECT_EQ(mapper.GetDefaultCode(), 2);
    EXPECT_EQ(mapper.MapDefault(123), 1);
}
