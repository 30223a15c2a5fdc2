#include "vehicles/system/VehicleSnapshotSections.h"

namespace
{
uint16_t Word(std::span<const uint8_t> record, size_t offset)
{
    return uint16_t(record[offset] | (record[offset + 1] << 8));
}
} // namespace

bool VehicleSnapshotSections::Read(std::span<const uint8_t> record)
{
    m_dynamics = {};
    m_body = {};
    if (record.size() < kHeaderBytes)
        return false;
    const uint16_t motion = Word(record, 2);
    const uint16_t dynamics = Word(record, 4);
    const uint16_t body = Word(record, 6);
    if (motion == kAbsent || dynamics == kAbsent || body == kAbsent)
        return false;
    if (dynamics < kHeaderBytes || body < dynamics || body >= record.size())
        return false;
    m_dynamics = record.subspan(dynamics, size_t(body) - dynamics);
    m_body = record.subspan(body);
    return true;
}
