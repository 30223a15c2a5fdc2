/*
 * Splits a stored vehicle record into the bytes for its dynamics and for its body, checking the
 * header's offsets; both spans are cleared first, so a failed read leaves them empty rather than
 * stale.
 */
#include "vehicles/system/VehicleSnapshotSections.h"

#include "vehicles/bodies/VehicleStateRecord.h"

bool VehicleSnapshotSections::Read(std::span<const uint8_t> record)
{
    m_dynamics = {};
    m_body = {};
    VehicleStateRecord view;
    if (!ReadVehicleStateRecord(record, view))
        return false;
    const VehicleStateRecordHeader& header = view.m_header;
    if (header.m_motionWord == kAbsent || header.m_dynamicsOffset == kAbsent || header.m_dynamicsOffset < kHeaderBytes ||
        header.m_bodyOffset < header.m_dynamicsOffset)
        return false;
    m_dynamics = record.subspan(header.m_dynamicsOffset, size_t(header.m_bodyOffset) - header.m_dynamicsOffset);
    m_body = view.m_body;
    return true;
}
