#pragma once

#include <cstdint>

/// Result of a graphics operation: 0 or positive for success, negative for failure. The numbers
/// are the ones the renderer's tables and checks compare against, so they are kept exactly.
using DeviceResult = int32_t;

inline constexpr DeviceResult kDeviceOk = 0;
inline constexpr DeviceResult kDeviceFalse = 1;                                  ///< success, but "not yet" / "no"
inline constexpr DeviceResult kDeviceFail = int32_t(0x80004005u);                ///< unspecified failure
inline constexpr DeviceResult kDeviceOutOfMemory = int32_t(0x8007000Eu);         ///< host memory ran out
inline constexpr DeviceResult kDeviceLost = int32_t(0x88760868u);                ///< the device is lost and cannot be reset yet
inline constexpr DeviceResult kDeviceNotReset = int32_t(0x88760869u);            ///< the device is lost and can be reset now
inline constexpr DeviceResult kDeviceNotAvailable = int32_t(0x8876086Au);        ///< no device/format/feature of the kind asked for
inline constexpr DeviceResult kDeviceInvalidCall = int32_t(0x8876086Cu);         ///< bad arguments or a call out of order
inline constexpr DeviceResult kDeviceNotFound = int32_t(0x88760866u);            ///< the object asked for does not exist
inline constexpr DeviceResult kDeviceOutOfVideoMemory = int32_t(0x8876017Cu);    ///< the device's memory ran out
inline constexpr DeviceResult kDeviceDriverInternalError = int32_t(0x88760827u); ///< the driver failed; the device is unusable

inline constexpr bool DeviceSucceeded(DeviceResult result) { return result >= 0; }
inline constexpr bool DeviceFailed(DeviceResult result) { return result < 0; }

/// The name of a result for diagnostics ("DeviceLost", "NotAvailable" ...); "Unknown" for
/// numbers of no known meaning.
const char* DescribeDeviceResult(DeviceResult result);
