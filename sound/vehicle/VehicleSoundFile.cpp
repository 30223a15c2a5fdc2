/*
 * Checks a vehicle sound file already in memory and picks out its bank list and default block. The
 * bank numbers are copied, but m_defaultBlock points into the caller's image, so that image must
 * outlive its use.
 */
#include "sound/vehicle/VehicleSoundFile.h"

#include "sound/vehicle/VehicleSoundParamBlock.h"

#include <cstring>

namespace
{
uint32_t Word(const uint8_t* image, uint32_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, image + offset, 4);
    return value;
}
} // namespace

const char* VehicleSoundFile::Read(const uint8_t* image, uint32_t size)
{
    *this = VehicleSoundFile{};
    if (image == nullptr || size < kHeaderBytes)
        return "shorter than its header";
    if (Word(image, 0) != kMagic)
        return "not a vehicle sound file";
    const uint32_t list = Word(image, 4);
    const uint32_t block = Word(image, 8);
    if (list < kHeaderBytes || uint64_t(list) + 2 > size)
        return "its bank list lies outside the file";
    uint16_t count = 0;
    std::memcpy(&count, image + list, 2);
    // The sums are made in 64 bits so that a huge offset cannot wrap past the test. A list at 12
    // with 3 banks needs 12 + 2 + 6 = 20 bytes.
    if (count > kMaxBanks || uint64_t(list) + 2 + 2ull * count > size)
        return "its bank list lies outside the file";
    if (block < kHeaderBytes || uint64_t(block) + VehicleSoundParamBlock::kBytes > size)
        return "its default block lies outside the file";
    std::memcpy(m_banks, image + list + 2, 2u * count);
    m_bankCount = count;
    m_defaultBlock = image + block;
    return nullptr;
}
