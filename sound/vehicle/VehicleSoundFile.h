#pragma once

#include <cstdint>

/// The level's vehicle sound file ("VB10"): a bank list and the default parameter block, both
/// checked against the file's size.
struct VehicleSoundFile
{
    static constexpr uint32_t kMagic = 0x30314256;   // "VB10"
    static constexpr uint32_t kHeaderBytes = 12;
    static constexpr uint32_t kMaxBanks = 64;

    const uint8_t* m_defaultBlock = nullptr;
    uint16_t m_banks[kMaxBanks] = {};
    uint32_t m_bankCount = 0;

    /// Reads the file's image; null when whole, else why it is not (as a report's reason).
    const char* Read(const uint8_t* image, uint32_t size);
};
