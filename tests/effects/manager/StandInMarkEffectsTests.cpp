/*
 * Checks how a small set of four skid mark strips is lent out through holders' slots. Acquiring
 * fills a slot from the free list or, when that is empty, from a lent strip that has gone idle;
 * releasing clears the slot but leaves the marks on the strip. The set remembers the slots'
 * addresses, so it can null them when a strip changes hands or the set itself ends.
 */
#include "effects/manager/StandInMarkEffects.h"

#include <gtest/gtest.h>

namespace
{
/// Lays a few turning points on the strip so that it holds sections.
void LayMarks(SkidMarkStrip& strip, float x)
{
    strip.m_intensity = 1.0f;
    strip.RequestStart();
    // The strip must be on before points are added, since one that is off lets them pass by.
    strip.UpdateFade(1.0f);
    for (int32_t i = 0; i < 12; ++i)
        strip.AddPoint(Vector4{x + float(i), 0.0f, float(i % 2), 1.0f}, Vector4{0.0f, 1.0f, 0.0f, 0.0f},
                       Vector4{1.0f, 0.0f, float(i % 2 == 0 ? 1 : -1), 0.0f});
}
} // namespace

TEST(StandInMarkEffectsTest, StripsComeOffTheFreeListLastFirstAndGoBackWithTheirMarks)
{
    StandInMarkEffects marks;
    EXPECT_EQ(marks.GetFreeStripCount(), 4);
    SkidMarkStrip* first = nullptr;
    SkidMarkStrip* second = nullptr;
    // The slot's address serves as the holder too, and GetStripsLentTo is later asked about that
    // same address.
    marks.AcquireStrip(&first, &first);
    marks.AcquireStrip(&second, &second);
    ASSERT_EQ(first, &marks.GetStrip(0)) << "made 3, 2, 1, 0 onto the free list: 0 comes off first";
    ASSERT_EQ(second, &marks.GetStrip(1));
    EXPECT_EQ(marks.GetStrip(0).GetIdWord(), (1087u << 16) | 0u);
    EXPECT_EQ(marks.GetStripsLentTo(&first), 1);
    LayMarks(*first, 0.0f);
    const uint32_t sections = marks.GetStrip(0).GetSectionCount();
    ASSERT_GT(sections, 2u);

    marks.ReleaseStrip(&first);
    EXPECT_EQ(first, nullptr);
    EXPECT_FALSE(marks.IsStripLent(0));
    EXPECT_EQ(marks.GetStrip(0).GetSectionCount(), sections) << "a strip given back keeps its marks";
    SkidMarkStrip* again = nullptr;
    marks.AcquireStrip(&again, &again);
    EXPECT_EQ(again, &marks.GetStrip(0)) << "the last given back comes off first";
    EXPECT_EQ(marks.GetStrip(0).GetSectionCount(), sections) << "handed out again without clearing";
    EXPECT_EQ(marks.GetStrip(0).GetState(), Marks::SkidMarkStrip::EState_Off);
}

TEST(StandInMarkEffectsTest, WithNoneFreeAnIdleLentStripIsTakenFromItsHolder)
{
    StandInMarkEffects marks;
    SkidMarkStrip* holders[4] = {};
    for (SkidMarkStrip*& holder : holders)
        marks.AcquireStrip(&holder, &holder);
    SkidMarkStrip* late = nullptr;
    marks.AcquireStrip(&late, &late);
    EXPECT_EQ(late, nullptr) << "all four lent and none idle yet (ten ticks after each reset)";
    // The first holder's strip stays off; ten points pass it by.
    for (int32_t i = 0; i < 10; ++i)
        holders[0]->AddPoint(Vector4{float(i), 0.0f, 0.0f, 1.0f}, Vector4{0.0f, 1.0f, 0.0f, 0.0f},
                             Vector4{1.0f, 0.0f, 0.0f, 0.0f});
    // Remembered before the next request, which nulls the holder's slot.
    SkidMarkStrip* const taken = holders[0];
    marks.AcquireStrip(&late, &late);
    EXPECT_EQ(late, taken);
    EXPECT_EQ(holders[0], nullptr) << "the first holder is left with nothing";
    EXPECT_EQ(marks.GetStripsLentTo(&late), 1);
    // The strip moved from one holder to another, so four are still lent.
    EXPECT_EQ(marks.GetLentStripCount(), 4);
}

TEST(StandInMarkEffectsTest, TheManagerEndingClearsTheHoldersSlots)
{
    SkidMarkStrip* held = nullptr;
    {
        // The inner scope ends the set while the slot is still alive to be cleared.
        StandInMarkEffects marks;
        marks.AcquireStrip(&held, &held);
        ASSERT_NE(held, nullptr);
    }
    EXPECT_EQ(held, nullptr);
}
