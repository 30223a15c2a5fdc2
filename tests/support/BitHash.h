#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <bit>
#include <cstdint>

/// FNV-1a over the bit patterns of the floats fed to it: the golden hashes of the determinism
/// tests, which every preset must reproduce.
class BitHash
{
public:
    void Add(float value)
    {
        const uint32_t bits = std::bit_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
        {
            m_hash ^= (bits >> shift) & 0xFFu;
            m_hash *= 0x100000001B3ull;
        }
    }
    void Add(const Vector4& v)
    {
        for (int i = 0; i < 4; ++i)
            Add(v[i]);
    }
    void Add(const Matrix44& m)
    {
        for (const Vector4& row : m.m_rows)
            Add(row);
    }
    uint64_t Get() const { return m_hash; }

private:
    uint64_t m_hash = 0xCBF29CE484222325ull;
};
