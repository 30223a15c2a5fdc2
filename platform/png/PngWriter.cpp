/*
 * Writes RGBA pixels to a PNG through libpng's simplified API, either with alpha or reduced to
 * RGB. WriteFile checks its input, packs the rows, writes a temporary file and renames it to the
 * final path only once everything has reached it. WriteFrame is a front end that passes a
 * presented frame on as RGB. Failures return false and fill the error text if the caller supplied
 * one.
 */
#include "platform/png/PngWriter.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr size_t kRgbaBytes = 4;
constexpr size_t kRgbBytes = 3;
/// PNG limits each side to 2^31 - 1; far larger than any frame, and keeps the sizes in range.
constexpr uint32_t kMaxSide = 1u << 16;

void SetError(std::string* error, const std::string& text)
{
    if (error != nullptr)
    {
        *error = text;
    }
}
} // namespace

bool PngWriter::WriteFile(const std::string& path, uint32_t width, uint32_t height, const uint8_t* rgba,
                          size_t rowPitch, EChannels channels, std::string* error)
{
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || rgba == nullptr)
    {
        SetError(error, "empty or oversized image");
        return false;
    }
    // The pitch may exceed the row, as with padded rows, but never fall short: a width of 100
    // needs at least 400 bytes.
    if (rowPitch < width * kRgbaBytes)
    {
        SetError(error, "row pitch smaller than a row");
        return false;
    }
    if (path.empty())
    {
        SetError(error, "no file name");
        return false;
    }

    // The rows packed in the file's channel layout.
    const size_t pixelBytes = channels == EChannels_Rgb ? kRgbBytes : kRgbaBytes;
    std::vector<uint8_t> packed(size_t(width) * height * pixelBytes);
    for (uint32_t y = 0; y < height; ++y)
    {
        const uint8_t* source = rgba + size_t(y) * rowPitch;
        uint8_t* destination = packed.data() + size_t(y) * width * pixelBytes;
        for (uint32_t x = 0; x < width; ++x)
        {
            // Copying only the first three of each four bytes is what drops alpha for RGB; for
            // RGBA the whole pixel is copied.
            std::memcpy(destination + x * pixelBytes, source + x * kRgbaBytes, pixelBytes);
        }
    }

    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = channels == EChannels_Rgb ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;

    // Kept beside the target, so a failed write never leaves a partial image under the final name.
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
    {
        SetError(error, "cannot create " + temporary);
        return false;
    }
    // A row stride of 0 tells libpng the rows are tightly packed, which the loop above ensures.
    const int written = png_image_write_to_stdio(&image, file, 0, packed.data(), 0, nullptr);
    const bool flushed = std::fflush(file) == 0;
    // Closed whatever the earlier results were, so the handle is not leaked; buffered data can
    // also fail to reach the disk this late.
    const bool closed = std::fclose(file) == 0;
    if (written == 0 || !flushed || !closed)
    {
        SetError(error, written == 0 ? std::string("libpng: ") + image.message : "cannot write " + temporary);
        png_image_free(&image);
        std::remove(temporary.c_str());
        return false;
    }
    png_image_free(&image);
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        SetError(error, "cannot rename " + temporary + " to " + path);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool PngWriter::WriteFrame(const std::string& path, const PresentedFrame& frame, std::string* error)
{
    // A 2x2 frame needs 16 bytes. A frame with a zero side passes this test and is refused by
    // WriteFile instead.
    if (frame.m_rgba.size() < size_t(frame.m_width) * frame.m_height * kRgbaBytes)
    {
        SetError(error, "the frame holds fewer pixels than its size");
        return false;
    }
    return WriteFile(path, frame.m_width, frame.m_height, frame.m_rgba.data(), size_t(frame.m_width) * kRgbaBytes,
                     EChannels_Rgb, error);
}
