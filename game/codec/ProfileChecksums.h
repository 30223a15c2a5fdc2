#pragma once

#include <cstddef>
#include <cstdint>

/// Where the save payload's checksum starts: the sum of the payload's signed bytes is added to it.
inline constexpr uint32_t kSavePayloadChecksumStart = 0x5441534Du;   // "TASM"
/// Where the user configuration's checksum starts, before the first byte is added and rotated in.
inline constexpr uint32_t kUserConfigChecksumStart = 0x50454C4Fu;    // "PELO"

/// The save payload's checksum: the start value plus every byte from offset 4 to the end, each
/// taken as a signed 8-bit value, modulo 2^32. A payload shorter than 4 bytes sums nothing.
uint32_t ComputeSavePayloadChecksum(const uint8_t* payload, size_t length);

/// The user configuration's checksum of bytes 4 to the end: for each byte the signed value is
/// added, then the 32-bit sum is rotated left by one bit.
uint32_t ComputeUserConfigChecksum(const uint8_t* block, size_t length);
