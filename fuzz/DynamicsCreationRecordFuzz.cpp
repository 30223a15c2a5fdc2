// Fuzz target: a vehicle dynamics creation record (a snapshot from a profile or a garage slot) read
// for a car and for a motorbike. Every read stays within the record; every value read is a finite
// number and the orientation is not the zero quaternion; without the motion bit the velocities stay
// 0; writing what was read and reading it again gives the same record.
#include "fuzz/FuzzCheck.h"
#include "vehicles/dynamics/DynamicsCreationRecord.h"

#include <cmath>
#include <cstring>
#include <span>
#include <vector>

namespace
{
bool Finite(const Vector4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

bool SameCreation(const DynamicsCreation& a, const DynamicsCreation& b, int32_t wheelSlots)
{
    DynamicsCreationRecord first;
    DynamicsCreationRecord second;
    WriteCreationRecord(a, wheelSlots, first);
    WriteCreationRecord(b, wheelSlots, second);
    return first.m_size == second.m_size && std::memcmp(first.m_bytes, second.m_bytes, size_t(first.m_size)) == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so that a read past the end is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    for (const int32_t wheelSlots : {8, 2})
    {
        const DynamicsCreation read = ReadCreationRecord(std::span<const uint8_t>(bytes.data(), bytes.size()), wheelSlots);
        if (!read.m_hasMotion)
        {
            Check(read.m_linearVelocity.x == 0.0f && read.m_linearVelocity.y == 0.0f && read.m_linearVelocity.z == 0.0f);
            Check(read.m_angularVelocity.x == 0.0f && read.m_angularVelocity.y == 0.0f &&
                  read.m_angularVelocity.z == 0.0f);
        }
        for (int32_t i = wheelSlots; i < DynamicsCreation::kWheelSlots; ++i)
            Check(read.m_wheelCompressions[i] == 0.0f);
        for (const float compression : read.m_wheelCompressions)
            Check(std::isfinite(compression));
        Check(Finite(read.m_position) && Finite(read.m_linearVelocity) && Finite(read.m_angularVelocity));
        const Quaternion& q = read.m_orientation;
        Check(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
        Check(q.x != 0.0f || q.y != 0.0f || q.z != 0.0f || q.w != 0.0f);

        DynamicsCreationRecord written;
        WriteCreationRecord(read, wheelSlots, written);
        Check(written.m_size == (read.m_hasMotion ? 2 : 1) * DynamicsCreationRecord::kBlockSize + 4 + 4 * wheelSlots);
        const DynamicsCreation again = ReadCreationRecord(written.GetBytes(), wheelSlots);
        Check(SameCreation(read, again, wheelSlots));
    }
    return 0;
}
