/*
 * Writes small images with PngWriter into a temporary folder and reads them back with the test
 * reader to compare size, alpha and every channel. The source image has padded rows, so a writer
 * that ignored the pitch would shift the second row. The refusal cases check that a failed write
 * reports false and leaves neither the image nor its temporary file behind.
 */
#include "tests/support/PngTestReader.h"
#include "platform/png/PngWriter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/// A 5 x 3 image with a row pitch of 6 pixels; every channel of every pixel differs.
constexpr uint32_t kWidth = 5;
constexpr uint32_t kHeight = 3;
constexpr size_t kPitch = 6 * 4;

std::vector<uint8_t> TestImage()
{
    // The sixth pixel of each row keeps 0xEE (238). The largest image value is 160 + 52 + 9 + 1 =
    // 222, so padding that leaks into the file cannot pass for image data.
    std::vector<uint8_t> rgba(kPitch * kHeight, 0xEE);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            for (uint32_t c = 0; c < 4; ++c)
                rgba[y * kPitch + x * 4 + c] = uint8_t(y * 80 + x * 13 + c * 3 + 1);
    return rgba;
}
} // namespace

TEST(PngWriter, WritesRgbaAndRgbImagesThatReadBackTheSame)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsMade());
    const std::vector<uint8_t> image = TestImage();
    // Both rounds use the same path, so the second one also replaces the file of the first.
    for (const PngWriter::EChannels channels : {PngWriter::EChannels_Rgba, PngWriter::EChannels_Rgb})
    {
        const std::string path = folder.Path() + "/frame.png";
        std::string error;
        ASSERT_TRUE(PngWriter::WriteFile(path, kWidth, kHeight, image.data(), kPitch, channels, &error)) << error;
        // No file under the temporary name may remain once the write has succeeded.
        EXPECT_FALSE(folder.Exists("frame.png.tmp"));

        uint32_t width = 0;
        uint32_t height = 0;
        bool hasAlpha = false;
        const std::vector<uint8_t> read = ReadPngForTest(path, width, height, hasAlpha);
        // The sizes are asserted first because the loops below index the pixels by them.
        ASSERT_EQ(width, kWidth);
        ASSERT_EQ(height, kHeight);
        EXPECT_EQ(hasAlpha, channels == PngWriter::EChannels_Rgba);
        for (uint32_t y = 0; y < kHeight; ++y)
        {
            for (uint32_t x = 0; x < kWidth; ++x)
            {
                for (uint32_t c = 0; c < 4; ++c)
                {
                    // The reader hands back four channels in either case, packed without row
                    // padding; a file without alpha reads as opaque.
                    const uint8_t expected =
                        c == 3 && channels == PngWriter::EChannels_Rgb ? 255 : image[y * kPitch + x * 4 + c];
                    ASSERT_EQ(read[(y * kWidth + x) * 4 + c], expected) << x << "," << y << " channel " << c;
                }
            }
        }
    }
}

TEST(PngWriter, RefusesBadImagesAndUnwritablePlacesLeavingNoFile)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsMade());
    const std::vector<uint8_t> image = TestImage();
    const std::string path = folder.Path() + "/frame.png";
    std::string error;
    EXPECT_FALSE(PngWriter::WriteFile(path, 0, kHeight, image.data(), kPitch, PngWriter::EChannels_Rgb, &error));
    EXPECT_FALSE(error.empty());
    // One byte less than the 5 * 4 = 20 that a row needs.
    EXPECT_FALSE(PngWriter::WriteFile(path, kWidth, kHeight, image.data(), kWidth * 4 - 1, PngWriter::EChannels_Rgb));
    EXPECT_FALSE(PngWriter::WriteFile(path, kWidth, kHeight, nullptr, kPitch, PngWriter::EChannels_Rgb));
    EXPECT_FALSE(PngWriter::WriteFile("", kWidth, kHeight, image.data(), kPitch, PngWriter::EChannels_Rgb));
    EXPECT_FALSE(folder.Exists("frame.png"));
    EXPECT_FALSE(folder.Exists("frame.png.tmp"));

    // The first refusal left a message here, so it is cleared before the next text is checked.
    error.clear();
    EXPECT_FALSE(PngWriter::WriteFile(folder.Path() + "/no folder/frame.png", kWidth, kHeight, image.data(), kPitch,
                                      PngWriter::EChannels_Rgb, &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;

    // A write that replaces an older image leaves the new one whole.
    folder.WriteFile("frame.png", "not an image");
    ASSERT_TRUE(PngWriter::WriteFile(path, kWidth, kHeight, image.data(), kPitch, PngWriter::EChannels_Rgb));
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha = true;
    // The old content was no image, so pixels coming back show that it was replaced.
    EXPECT_FALSE(ReadPngForTest(path, width, height, hasAlpha).empty());
    EXPECT_EQ(width, kWidth);
}

TEST(PngWriter, RefusesAFrameShorterThanItsSize)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsMade());
    PresentedFrame frame;
    frame.m_width = 4;
    frame.m_height = 4;
    // 63 bytes, one short of the 64 that 4 x 4 pixels take.
    frame.m_rgba.assign(4 * 4 * 4 - 1, 0);
    std::string error;
    EXPECT_FALSE(PngWriter::WriteFrame(folder.Path() + "/shot.png", frame, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(folder.Exists("shot.png"));
}
