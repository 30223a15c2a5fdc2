// The clips the steps of getting into and out of a vehicle play, in every group and seat set of the
// game's clip rows: each ends, so that the sequence moves on to its next step (a looping pose in
// one of them keeps the character between the pavement and the seat for good).
#include "characters/animation/AnimationFormat.h"
#include "characters/animation/CharacterClipSource.h"
#include "tools/content/DemoAnimationData.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
/// The animation numbers that are steps of a vehicle entry or exit sequence.
constexpr int16_t kTransitionSteps[] = {128, 132, 133, 135, 136, 137, 138, 140, 141, 142, 144, 145, 146,
                                         147, 148, 149, 150, 152, 154, 155, 156, 157, 158, 170, 173, 174};

bool CoversTransitionStep(const CharacterClipRow& row, int16_t& step)
{
    for (const int16_t number : kTransitionSteps)
        if (number >= row.m_first && number <= row.m_last)
        {
            step = number;
            return true;
        }
    return false;
}
} // namespace

TEST(DemoTransitionClips, EveryEntryAndExitStepPlaysAClipThatEnds)
{
    const CharacterClipRow* const rows = CharacterClipSource::Rows();
    int32_t checked = 0;
    for (uint32_t i = 0; i < CharacterClipSource::RowCount(); ++i)
    {
        const CharacterClipRow& row = rows[i];
        int16_t step = 0;
        if (!CoversTransitionStep(row, step))
            continue;
        const int era = row.m_era == CharacterClipSource::kBothEras ? 0 : row.m_era;
        const std::string name = std::string(CharacterClipSource::EraPrefix(era)) + row.m_stem;
        AnimationDataWriter::ClipSource clip;
        std::string error;
        ASSERT_TRUE(DemoAnimationData::MakeClip(name, clip, error)) << error;
        EXPECT_EQ(clip.m_flags & AnimationFormat::kClipFlag_Looping, 0)
            << name << " plays step " << step << " in " << (row.m_set ? "set " : "group ") << row.m_number
            << " index " << int(row.m_index) << " variant " << int(row.m_variant);
        ++checked;
    }
    EXPECT_GT(checked, 10);
}
