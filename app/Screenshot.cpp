/*
 * Tries the device, the read-back of the last presented frame and the PNG writer in that order,
 * and the first that fails supplies the reason for the one line on stderr.
 */
#include "app/Screenshot.h"

#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/GraphicsTypes.h"
#include "platform/png/PngWriter.h"
#include "render/device/RenderDevice.h"

#include <cstdio>
#include <cstdlib>

bool WriteScreenshot(const std::string& path)
{
    std::string reason;
    PresentedFrame frame;
    GraphicsDevice* const device = GetRenderDevice().GetDevice();
    if (device == nullptr)
    {
        reason = "there is no graphics device";
    }
    else if (!device->ReadPresentedFrame(frame))
    {
        reason = "no frame was presented";
    }
    else if (PngWriter::WriteFrame(path, frame, &reason))
    {
        return true;
    }
    std::fprintf(stderr, "tamsol: screenshot \"%s\" not written: %s\n", path.c_str(), reason.c_str());
    return false;
}

bool WriteRequestedScreenshot()
{
    const char* const path = std::getenv(kScreenshotVariable);
    if (path == nullptr || *path == '\0')
    {
        // Nobody asked for a picture, so this counts as success; false is kept for a requested one
        // that failed.
        return true;
    }
    return WriteScreenshot(path);
}
