/*
 * Maps a result number to a string literal by exact match, so the pointer stays valid for the
 * whole run and an unlisted number, even a success such as 2, gives "Unknown".
 */
#include "platform/graphics/GraphicsResult.h"

const char* DescribeDeviceResult(DeviceResult result)
{
    switch (result)
    {
    case kDeviceOk: return "Ok";
    case kDeviceFalse: return "False";
    case kDeviceFail: return "Fail";
    case kDeviceOutOfMemory: return "OutOfMemory";
    case kDeviceLost: return "DeviceLost";
    case kDeviceNotReset: return "DeviceNotReset";
    case kDeviceNotAvailable: return "NotAvailable";
    case kDeviceInvalidCall: return "InvalidCall";
    case kDeviceNotFound: return "NotFound";
    case kDeviceOutOfVideoMemory: return "OutOfVideoMemory";
    case kDeviceDriverInternalError: return "DriverInternalError";
    default: return "Unknown";
    }
}
