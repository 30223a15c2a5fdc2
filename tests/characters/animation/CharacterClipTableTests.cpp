// The character clip tables: cells, the fall-back order, eras and the game's own rows.
#include "characters/animation/CharacterClipTables.h"
#include "tools/content/DemoAnimationData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
constexpr int8_t kBoth = CharacterClipSource::kBothEras;

/// A small table whose clips are named after the cell they sit in.
constexpr CharacterClipRow kFixtureRows[] = {
    {kBoth, false, 8, 0, 0, 0, 0, "GroupEightIdle"},
    {kBoth, false, 8, 0, 0, 1, 1, "GroupEightAlert"},
    {kBoth, false, 8, 0, 0, 39, 40, "GroupEightWalk"},
    {kBoth, false, 8, 1, 0, 39, 39, "GroupEightArmedWalk"},
    {kBoth, true, 10, 0, 0, 150, 150, "SeatZeroDoor"},
    {kBoth, true, 10, 0, 2, 151, 151, "SeatTwoDoor"},
    {kBoth, true, 3, 1, 2, 152, 152, "SetThreeArmedTwo"},
    {kBoth, false, 175, 0, 0, 7, 7, "NeverRead"},
    {kBoth, true, 0, 0, 0, 9, 9, "SetZeroNine"},
    {0, false, 19, 0, 0, 2, 2, "StreetIdle"},
    {1, false, 113, 0, 0, 2, 2, "StreetIdle"},
    {1, false, 19, 0, 0, 2, 2, "WrongStreetIdle"},
};

NameKey Key(int era, const char* stem)
{
    return ComputeNameKey(std::string(CharacterClipSource::EraPrefix(era)) + stem);
}

const CharacterClipTables& Fixture()
{
    static const CharacterClipTables tables(kFixtureRows, uint32_t(std::size(kFixtureRows)));
    return tables;
}
} // namespace

TEST(CharacterClipTables, TheEraIsNowOnlyForTheLowerCaseWord)
{
    EXPECT_EQ(ClipEraOfAnimationsName("Cities\\Demo\\Now\\Animations_now.sp"), 1);
    EXPECT_EQ(ClipEraOfAnimationsName("Cities\\Demo\\NOW\\ANIMATIONS_NOW.SP"), 0) << "the test is case-sensitive";
    EXPECT_EQ(ClipEraOfAnimationsName("Cities\\Demo\\Then\\Animations.sp"), 0);
    EXPECT_EQ(ClipEraOfAnimationsName(""), 0);
}

TEST(CharacterClipTables, CellsAndTheFallBackOrderFindTheMostSpecificClip)
{
    const CharacterClipTables& tables = Fixture();
    for (int animation : {0, 1, 39, 150})
        EXPECT_EQ(tables.LookUpCharacterClip(0, 8, 14, 0, 0, animation), 0u) << "set 14 is no clip";
    EXPECT_EQ(tables.LookUpCharacterClip(0, 8, 0, 0, 5, 40), Key(0, "GroupEightWalk")) << "groups ignore the index";
    EXPECT_EQ(tables.LookUpCharacterClip(0, -1, 0, 0, 0, 0), 0u) << "a negative group looks up nothing";
    EXPECT_EQ(tables.LookUpCharacterClip(0, 180, 0, 0, 0, 9), Key(0, "SetZeroNine"))
        << "a group past the table reads set 0 of the set table";
    EXPECT_EQ(tables.LookUpCharacterClip(0, 175, 0, 0, 0, 7), 0u);

    // Set 3, variant 1, index 2: the eighth look-up, L(10, 0, 0), finds set 10's index-0 clip.
    EXPECT_EQ(tables.FindCharacterClipInGroup(0, 8, 3, 1, 2, 150), Key(0, "SeatZeroDoor"));
    EXPECT_EQ(tables.FindCharacterClipInGroup(0, 8, 3, 1, 2, 151), Key(0, "SeatTwoDoor")) << "the seventh";
    EXPECT_EQ(tables.FindCharacterClipInGroup(0, 8, 3, 1, 2, 152), Key(0, "SetThreeArmedTwo")) << "the first";
    EXPECT_EQ(tables.FindCharacterClipInGroup(0, 8, 3, 1, 2, 39), Key(0, "GroupEightArmedWalk")) << "L(0, v, 0)";
    EXPECT_EQ(tables.FindCharacterClipInGroup(0, 8, 3, 0, 2, 152), 0u) << "variant 0 does not read variant 1";
    EXPECT_EQ(tables.FindCharacterClipInGroup(0, 8, 0, 1, 0, 40), Key(0, "GroupEightWalk"));

    EXPECT_EQ(tables.FindCharacterClip(0, 4, 5, 0, 0, 0, 233, false), Key(0, "GroupEightIdle"))
        << "an unknown number gives group 8's generic clip";
    EXPECT_EQ(tables.FindCharacterClip(0, 4, 5, 0, 0, 0, 233, true), Key(0, "GroupEightAlert"));
    EXPECT_EQ(tables.FindCharacterClip(0, -1, -1, 0, 0, 0, 39, false), Key(0, "GroupEightWalk"))
        << "the empty roster rows' groups of -1 fall through to group 8";
    EXPECT_EQ(tables.FindCharacterClip(1, 19, 5, 0, 0, 0, 2, false), Key(1, "StreetIdle")) << "19 becomes 113";
    EXPECT_EQ(tables.FindCharacterClip(0, 19, 5, 0, 0, 0, 2, false), Key(0, "StreetIdle"));
    EXPECT_EQ(tables.FindCharacterClipExact(1, 19, 2), Key(1, "StreetIdle"));
}

TEST(CharacterClipTables, TheGameTablesCoverEveryAnimationNumberAndTheBuilderHasEveryClip)
{
    const CharacterClipTables& tables = CharacterClipTables::Game();
    for (int era = 0; era < 2; ++era)
    {
        for (int animation = 0; animation <= 235; ++animation)
            for (int variant = 0; variant < 3; ++variant)
                EXPECT_NE(tables.FindCharacterClipInGroup(era, 8, 0, variant, 0, animation), 0u)
                    << "era " << era << " variant " << variant << " number " << animation;
        for (int index = 0; index <= 4; ++index)
            for (int variant = 0; variant < 2; ++variant)
                EXPECT_NE(tables.LookUpCharacterClip(era, 8, 10, variant, index, 2), 0u) << index;
        std::vector<NameKey> built;
        for (const std::string& name : DemoAnimationData::ClipNames(era))
            built.push_back(ComputeNameKey(name));
        for (const CharacterClipTables::Pair& pair : tables.Pairs(era))
            EXPECT_NE(std::find(built.begin(), built.end(), pair.m_key), built.end()) << pair.m_animation;
    }
    EXPECT_NE(tables.FindCharacterClipExact(1, 19, 0), tables.FindCharacterClipExact(0, 19, 0));
    EXPECT_EQ(tables.FindCharacterClipExact(1, 19, 0), ComputeNameKey("NowStreetCharacterBreathing"));
}
