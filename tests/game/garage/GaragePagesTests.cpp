// The performance, accessories and paint pages: which screen each event opens, which purchase it
// asks for, the ticks and widget states their queries answer, and colours set from event names.
#include "tests/game/garage/GarageFixture.h"

#include "game/garage/GaragePages.h"
#include "game/garage/GarageShop.h"

namespace
{
// Sends event names to the garage's pages and compares the replies. A table of rows covers single
// events on a freshly bound car: an action is expected to name a screen, a query to answer a
// number or a widget state. A separate test then takes one car through buying, painting and
// damage, where each step builds on the state the last one left. Pages and till share one editor,
// so a purchase a page asks for is confirmed at the till and seen by the next query.
struct PageRow
{
    const char* m_name;
    // Chooses the handler, because the same name can be both: "tint_bonnet" opens a screen as an
    // action and answers a state as a query.
    bool m_query;
    // Null means that the reply must name no screen at all.
    const char* m_screen;
    GaragePageReply::EAnswer m_answer;
    int32_t m_value;
};

class GaragePagesTest : public GarageFixture, public ::testing::WithParamInterface<PageRow>
{
public:
    GaragePagesTest()
    {
        GarageTestVehicle& vehicle = MakeVehicle(12);
        // Sets bits 0 to 10, so the car accepts the group-240 upgrades that the rows ask about.
        Handling(vehicle).SetWord(240, 0x7FF);
        Handling(vehicle).SetWord(243, 0xE);
        Handling(vehicle).SetWord(241, GarageEditor::kPaintBase | 32);
        Handling(vehicle).SetWord(271, 0);
        Handling(vehicle).SetWord(273, 0);
        EXPECT_TRUE(m_editor.BindVehicle(1, true, &vehicle));
        m_account.m_money = 5000;
    }
    GarageShop m_shop{m_editor};
    // Declared after the shop because it is built from it, and members are initialised in the
    // order of their declaration.
    GaragePages m_pages{m_editor, m_shop};
};

constexpr auto kNone = GaragePageReply::EAnswer_None;
constexpr auto kInt = GaragePageReply::EAnswer_Int;
constexpr auto kState = GaragePageReply::EAnswer_State;

const PageRow kPageRows[] = {
    {"pp_enter", false, "Perform", kNone, 0},           {"pp_sus_enter", false, "P_Suspe", kNone, 0},
    {"pp_eng_enter", false, "P_Engin", kNone, 0},       {"pp_nit_enter", false, "P_Nitro", kNone, 0},
    {"pp_sus_springs", false, "BuyConf", kNone, 0},     {"pp_nit_large", false, "BuyConf", kNone, 0},
    {"pp_sus_springs", true, nullptr, kState, 0},       {"pp_eng_stage2", true, nullptr, kState, 2},
    {"pp_sus_tick_springs", true, nullptr, kInt, 0},    {"pp_nit_small", true, nullptr, kState, 2},
    {"acc_enter", false, "Accesso", kNone, 0},          {"acc_tintedglass", false, "BuyConf", kNone, 0},
    {"acc_bulletprooftyres", true, nullptr, kState, 0}, {"acc_tick_tintedglass", true, nullptr, kInt, 0},
    {"tint_enter", false, "PS_Resp", kNone, 0},         {"tint_enter", true, nullptr, kState, 0},
    {"tint_bonnet", false, "PS_Colo", kNone, 0},        {"tint_bonnet", true, nullptr, kState, 0},
    {"tint_rspoiler", true, nullptr, kState, 2},        {"tint_val_parts", true, nullptr, kInt, 6},
};

// GoogleTest needs a unique name for each row, so the index is added at the end: the first row
// becomes "Action_pp_enter_0".
std::string RowName(const ::testing::TestParamInfo<PageRow>& param)
{
    return std::string(param.param.m_query ? "Query_" : "Action_") + param.param.m_name + "_" +
           std::to_string(param.index);
}
} // namespace

TEST_P(GaragePagesTest, Row)
{
    const PageRow& row = GetParam();
    const GaragePageReply reply = row.m_query ? m_pages.OnQuery(row.m_name, "") : m_pages.OnAction(row.m_name, "");
    EXPECT_TRUE(reply.m_handled);
    if (row.m_screen == nullptr)
        EXPECT_EQ(reply.m_screen, nullptr);
    else
        EXPECT_STREQ(reply.m_screen, row.m_screen);
    EXPECT_EQ(reply.m_answer, row.m_answer);
    EXPECT_EQ(reply.m_value, row.m_value);
}

INSTANTIATE_TEST_SUITE_P(Pages, GaragePagesTest, ::testing::ValuesIn(kPageRows), RowName);

TEST_F(GarageFixture, PagesBuyTheirItemsAndPaintFromEventNames)
{
    GarageTestVehicle& vehicle = MakeVehicle(12);
    Handling(vehicle).SetWord(240, 0x7FF);
    Handling(vehicle).SetWord(271, 0);
    // The first paint, one channel per byte from the top: 0x40 is channel 0, the value expected
    // once the base is picked.
    Handling(vehicle).SetWord(142, 0x40506000u);
    ASSERT_TRUE(m_editor.BindVehicle(1, true, &vehicle));
    m_account.m_money = 1000;
    GarageShop shop(m_editor);
    GaragePages pages(m_editor, shop);

    EXPECT_STREQ(pages.OnAction("pp_eng_stage1", nullptr).m_screen, "BuyConf");
    // The page only opened the confirmation; the money goes here, 1000 - 200 = 800.
    EXPECT_EQ(shop.ConfirmPurchase(), GarageShop::EOutcome_Bought);
    EXPECT_EQ(m_account.m_money, 800);
    EXPECT_EQ(pages.OnQuery("pp_eng_t1", nullptr).m_value, 1);
    // In the table the same query answers 2 for a car without stage 1. Stage 1 has just been
    // fitted, which opens stage 2.
    EXPECT_EQ(pages.OnQuery("pp_eng_stage2", nullptr).m_value, GaragePageReply::kEnabled);

    EXPECT_STREQ(pages.OnAction("tint_base", nullptr).m_screen, "PS_Colo");
    EXPECT_EQ(pages.OnQuery("tint_val_parts", nullptr).m_value, 0);
    EXPECT_EQ(m_editor.GetColourChannel(0), 0x40) << "the model's first paint";
    pages.OnAction("tint_r=255 g=10 b=0", nullptr);
    EXPECT_EQ(m_editor.GetColourChannel(0), 255);
    EXPECT_EQ(m_editor.GetColourChannel(1), 10);
    // Posted through the dispatcher the colour arrives split at its first blank.
    pages.OnAction("tint_r=20", "g=30 b=40");
    EXPECT_EQ(m_editor.GetColourChannel(0), 20);
    EXPECT_EQ(m_editor.GetColourChannel(1), 30);
    EXPECT_EQ(m_editor.GetColourChannel(2), 40);
    // Puts the channels back to 255, 10 and 0, the starting point for the steps below.
    pages.OnAction("tint_r=255 g=10 b=0", nullptr);
    pages.OnAction("custom_enter", nullptr);
    EXPECT_TRUE(pages.IsColourPageOpen());
    pages.OnAction("custom_green_inc", "3");
    // Each unit of the argument counts double: 10 + 2 × 3 = 16.
    EXPECT_EQ(m_editor.GetColourChannel(1), 16);
    pages.OnAction("custom_blue_dec", "99999");
    // Blue was already 0, so a huge step down must stop there and not wrap round.
    EXPECT_EQ(m_editor.GetColourChannel(2), 0);
    pages.OnAction("tint_restore_colour", nullptr);
    // Restoring skips all the changes in between, 255 and 20 included, and returns to the paint
    // found when the part was picked.
    EXPECT_EQ(m_editor.GetColourChannel(0), 0x40) << "the colour before the first change";
    pages.OnAction("custom_exit", nullptr);
    EXPECT_FALSE(pages.IsColourPageOpen());
    EXPECT_FALSE(pages.OnAction("nothing_here", nullptr).m_handled);

    // The damage is set on the car after the pages were built, so they have to read it at each
    // event. "tint_enter" opens "PS_Resp" for a sound car.
    vehicle.m_damage = 0.5f;
    EXPECT_STREQ(pages.OnAction("tint_enter", nullptr).m_screen, "Damaged");
    EXPECT_STREQ(pages.OnAction("pp_sus_brakes", nullptr).m_screen, "Damaged");
}
