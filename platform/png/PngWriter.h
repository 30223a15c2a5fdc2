#pragma once

#include "platform/graphics/GraphicsTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

/// Writes RGBA images (4 bytes R, G, B, A a pixel, top row first) as 8-bit PNG files. The file
/// is written beside the destination under a temporary name and renamed over it at the end,
/// so a failed write never leaves a partial image in its place.
class PngWriter
{
public:
    /// Whether the alpha channel goes into the file. The back buffer's alpha is working data
    /// that the window never shows, so screenshots drop it.
    enum EChannels
    {
        EChannels_Rgb,
        EChannels_Rgba,
    };

    /// Writes `width` x `height` pixels with `rowPitch` bytes between rows. False, with a reason
    /// in `error` when given, if the image is empty, the pitch too small or the file cannot be
    /// written.
    [[nodiscard]] static bool WriteFile(const std::string& path, uint32_t width, uint32_t height, const uint8_t* rgba,
                          size_t rowPitch, EChannels channels, std::string* error = nullptr);
    /// Writes a frame read back from a device (GraphicsDevice::ReadPresentedFrame) as an RGB
    /// image: the screenshot.
    [[nodiscard]] static bool WriteFrame(const std::string& path, const PresentedFrame& frame, std::string* error = nullptr);
};
