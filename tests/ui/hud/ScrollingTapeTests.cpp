// The "Then" era's speed read-out is a scrolling tape over the builder's tape picture: at every speed
// the label at the middle of the tape's window reads the speed to the nearest ten, as the player
// reads it off the picture's lit strokes.
#include "tools/content/DemoHudData.h"
#include "ui/hud/OverlaySet.h"
#include "ui/hud/ScrollingTape.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kTapeSprite = 13;
constexpr float kTapeMaximum = 149.00002f;
constexpr float kMilesPerHourPerKilometrePerHour = 0.6213712f;

/// The seven strokes of a narrow digit (a top, b upper right, c lower right, d bottom, e lower
/// left, f upper left, g middle) at the middle of each, and the two places no digit lights.
constexpr std::array<std::array<int32_t, 2>, 7> kStrokePoints = {
    {{3, 1}, {5, 4}, {5, 11}, {3, 13}, {0, 11}, {0, 4}, {3, 7}}};
constexpr std::array<std::array<int32_t, 2>, 2> kDarkPoints = {{{3, 4}, {3, 11}}};
constexpr std::array<uint8_t, 10> kDigitStrokes = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
constexpr int32_t kCell = DemoHudData::kTapeDigitWidth + 1;

/// A picture as the tape's sprite draws it, its texels lit where they have alpha.
struct TapePicture
{
    DemoHudData::EPicture m_picture = DemoHudData::EPicture_Digits;
    uint32_t m_width = 0;
    uint32_t m_height = 0;

    bool Lit(int32_t x, int32_t y) const
    {
        if (x < 0 || y < 0 || x >= int32_t(m_width) || y >= int32_t(m_height))
            return false;
        return (DemoHudData::PictureTexel(m_picture, uint32_t(x), uint32_t(y)) >> 24) > 0x80;
    }
    bool ColumnClear(int32_t x) const
    {
        for (int32_t y = 0; y < int32_t(m_height); ++y)
            if (Lit(x, y))
                return false;
        return true;
    }
    /// The digit of the cell starting at column x, or -1.
    int32_t Digit(int32_t x) const
    {
        for (const auto& point : kDarkPoints)
            if (Lit(x + point[0], point[1]))
                return -1;
        uint8_t strokes = 0;
        for (size_t s = 0; s < kStrokePoints.size(); ++s)
            if (Lit(x + kStrokePoints[s][0], kStrokePoints[s][1]))
                strokes |= uint8_t(1u << s);
        for (int32_t digit = 0; digit < 10; ++digit)
            if (kDigitStrokes[size_t(digit)] == strokes)
                return digit;
        return -1;
    }
    /// The number of a label of `places` digits starting at column x with two clear columns on
    /// each side (the digits of one label stand one column apart), or -1.
    int32_t Label(int32_t x, int32_t places) const
    {
        const int32_t end = x + places * kCell - 1;
        if (!ColumnClear(x - 2) || !ColumnClear(x - 1) || !ColumnClear(end) || !ColumnClear(end + 1))
            return -1;
        int32_t number = 0;
        for (int32_t place = 0; place < places; ++place)
        {
            const int32_t digit = Digit(x + place * kCell);
            if (digit < 0)
                return -1;
            number = number * 10 + digit;
        }
        return number;
    }
};

struct TapeReading
{
    int32_t m_label = -1;
    float m_offset = 0.0f;   ///< of the label's middle from the window's, in texels
};

/// The label whose middle lies nearest the middle of the sprite's texture window.
TapeReading ReadTape(const OverlayItem& sprite)
{
    TapePicture picture;
    picture.m_picture = DemoHudData::EPicture(sprite.m_texture);
    DemoHudData::PictureSize(picture.m_picture, picture.m_width, picture.m_height);
    const float left = sprite.m_uv[0] * float(picture.m_width);
    const float right = sprite.m_uv[2] * float(picture.m_width);
    const float middle = 0.5f * (left + right);
    TapeReading best;
    for (int32_t x = int32_t(std::floor(left)); x < int32_t(std::ceil(right)); ++x)
        for (int32_t places = 1; places <= 3; ++places)
        {
            const int32_t label = picture.Label(x, places);
            const float offset = float(x) + 0.5f * float(places * kCell - 1) - middle;
            if (label >= 0 && (best.m_label < 0 || std::fabs(offset) < std::fabs(best.m_offset)))
                best = {label, offset};
        }
    return best;
}
} // namespace

TEST(ScrollingTape, TheThenErasTapeReadsTheSpeedToTheNearestTenAtItsMiddle)
{
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(DemoHudData::BuildOverlayFile(TAMSOL_DATA_SRC_DIR, 0, file, error)) << error;
    OverlaySet set;
    ASSERT_TRUE(set.ReadImage(file.data(), file.size()));
    ScrollingTape tape(set, kTapeSprite, kTapeMaximum);
    const OverlayItem* const sprite = set.FindSprite(kTapeSprite);
    ASSERT_NE(sprite, nullptr);

    const float fifty = 50.0f * kMilesPerHourPerKilometrePerHour;
    for (const auto& [speed, label] : {std::pair{0.0f, 0}, std::pair{fifty, 30}, std::pair{64.0f, 60},
                                       std::pair{100.0f, 100}, std::pair{149.0f, 150}})
    {
        tape.SetValue(speed);
        tape.Refresh();
        const TapeReading reading = ReadTape(*sprite);
        EXPECT_EQ(reading.m_label, label) << "at " << speed << " mph";
        // 2.5 texels a unit: the label stands off the middle by the speed's distance from it.
        EXPECT_NEAR(reading.m_offset, 2.5f * (float(label) - speed), 1.0f) << "at " << speed << " mph";
    }
}

TEST(ScrollingTape, TheThenErasPointerStandsUnderTheMiddleOfTheTapesWindow)
{
    // The label under the pointer is the one the tape brings to its window's middle: the speed.
    constexpr int32_t kPointerSprite = 241;
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(DemoHudData::BuildOverlayFile(TAMSOL_DATA_SRC_DIR, 0, file, error)) << error;
    OverlaySet set;
    ASSERT_TRUE(set.ReadImage(file.data(), file.size()));
    const OverlayItem* const tape = set.FindSprite(kTapeSprite);
    const OverlayItem* const pointer = set.FindSprite(kPointerSprite);
    ASSERT_NE(tape, nullptr);
    ASSERT_NE(pointer, nullptr) << "the Then HUD marks the tape's middle";
    EXPECT_TRUE(pointer->m_visible);
    const float tapeMiddle = tape->m_x + 0.5f * tape->m_width;
    const float pointerMiddle = pointer->m_x + 0.5f * pointer->m_width;
    EXPECT_NEAR(pointerMiddle, tapeMiddle, 1.0f / 1280.0f) << "within a reference pixel";
    const float tapeBottom = tape->m_y + tape->m_height;
    EXPECT_GE(pointer->m_y, tapeBottom - 1.0f / 720.0f) << "below the tape, not over its labels";
    EXPECT_LT(pointer->m_y, tapeBottom + 4.0f / 720.0f) << "right under it";
}
