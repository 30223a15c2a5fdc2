// The police service speaking through its radio: contact follows the player's pursuit on channel 0,
// the player's getting out of its car is said as 70 once the air is quiet, and the end of the
// search is said at once as 69, each started on the speech queue (service 104).
#include "core/registry/ServiceTable.h"
#include "tests/ai/pursuit/police/PoliceTestDoubles.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/sound/RecordingSpeechQueue.h"

#include <gtest/gtest.h>

#include <vector>

TEST_F(PoliceResponseTest, ThePoliceSpeakThroughTheirRadioOfTheChaseTheExitAndTheSearchsEnd)
{
    ServiceRegistryScope registry;
    RecordingSpeechQueue speech;
    SetService<SpeechQueue>(EService_SpeechQueue, &speech);
    OffenderRecord& record = TrackPlayer();
    m_player.m_vehicle = &m_cars[0];
    for (int n = 0; n < 1500; ++n)
        m_police->Update(nullptr);
    EXPECT_TRUE(speech.GetStarted().empty()) << "nothing happened worth saying";
    EXPECT_FALSE(m_police->GetRadio().HasContact());

    // The police chase the player: the radio is in contact while they do.
    record.m_channels[0].m_pursued = 1;
    record.m_channels[0].m_searchTimer = 3;
    m_police->Update(nullptr);
    EXPECT_TRUE(m_police->GetRadio().HasContact());

    // The player gets out: said once the radio's turn comes, which after this long quiet is at once.
    m_player.Tell(PoliceResponseService::kEventGotOut, 0);
    m_police->Update(nullptr);
    ASSERT_EQ(speech.GetStarted().size(), 1u);
    EXPECT_EQ(speech.GetStarted()[0], std::vector<int32_t>{70});

    // The search runs out a step later: said at once, though the air has just been busy.
    record.m_channels[0].m_pursued = 0;
    m_police->Update(nullptr);
    ASSERT_EQ(speech.GetStarted().size(), 2u);
    EXPECT_EQ(speech.GetStarted()[1], std::vector<int32_t>{69});
    EXPECT_FALSE(m_police->GetRadio().HasContact());
    SetService<SpeechQueue>(EService_SpeechQueue, nullptr);
}
