#pragma once

// Loaded data is used where it was loaded and never changed: records are read in place, and the
// offsets they hold are turned into pointers only when they are followed, through DataBounds,
// which checks that the target lies wholly inside the data and is aligned for its type. A damaged
// offset therefore answers null rather than a pointer outside the data, and a 64-bit process needs
// no room for pointers inside 32-bit records.
//
//     struct ShapeTable { uint32_t m_count; OffsetPointer<Shape> m_shapes; };
//     const ShapeTable* table = bounds.At<ShapeTable>(0);
//     const Shape* shapes = table ? table->m_shapes.Get(bounds, table->m_count) : nullptr;

#include <bit>
#include <cstdint>
#include <type_traits>

static_assert(std::endian::native == std::endian::little, "loaded data is read in place as little-endian records");

/// The bytes of one piece of loaded data (a chunk entry, a blob inside one), against which every
/// offset found inside them is resolved. Read-only: it never hands out a writable pointer.
class DataBounds
{
public:
    constexpr DataBounds() = default;
    /// Bounds over `size` bytes at `data`; empty when data is null.
    DataBounds(const void* data, uint64_t size)
        : m_data(data != nullptr ? static_cast<const uint8_t*>(data) : nullptr), m_size(data != nullptr ? size : 0)
    {
    }

    const uint8_t* Data() const { return m_data; }
    uint64_t Size() const { return m_size; }
    bool IsEmpty() const { return m_size == 0; }

    /// Whether the `bytes` bytes at `at` lie wholly inside.
    bool Contains(const void* at, uint64_t bytes) const
    {
        uint64_t offset = 0;
        return OffsetOf(at, offset) && bytes <= m_size - offset;
    }

    /// The offset of `at` from the start; false when `at` lies outside (the end itself is inside).
    bool OffsetOf(const void* at, uint64_t& offset) const
    {
        const uintptr_t start = reinterpret_cast<uintptr_t>(m_data);
        const uintptr_t address = reinterpret_cast<uintptr_t>(at);
        if (m_data == nullptr || address < start || address - start > m_size)
            return false;
        offset = address - start;
        return true;
    }

    /// The first of `count` consecutive Ts at `offset` bytes from the start; null unless all of
    /// them lie inside and the address is aligned for T. With count 0 the answer is the address
    /// itself (an empty array) when the offset is not past the end.
    template <typename T>
    const T* At(uint64_t offset, uint64_t count = 1) const
    {
        static_assert(std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>,
                      "only plain records are read in place");
        if (m_data == nullptr || offset > m_size)
            return nullptr;
        const uint64_t room = m_size - offset;
        if (count > room / sizeof(T))
            return nullptr;
        const uint8_t* const at = m_data + offset;
        if (reinterpret_cast<uintptr_t>(at) % alignof(T) != 0)
            return nullptr;
        return reinterpret_cast<const T*>(at);
    }

    /// As At, for an offset counted from `from` (which must lie inside) rather than the start:
    /// the form of the self-relative offsets that records keep to their neighbours.
    template <typename T>
    const T* AtRelative(const void* from, int64_t relative, uint64_t count = 1) const
    {
        uint64_t base = 0;
        if (!OffsetOf(from, base))
            return nullptr;
        if (relative < 0 && uint64_t(-(relative + 1)) + 1 > base)
            return nullptr;
        const uint64_t offset = relative < 0 ? base - (uint64_t(-(relative + 1)) + 1) : base + uint64_t(relative);
        return At<T>(offset, count);
    }

    /// The `size` bytes at `offset` as bounds of their own; empty bounds when they do not lie inside.
    DataBounds Slice(uint64_t offset, uint64_t size) const
    {
        if (m_data == nullptr || offset > m_size || size > m_size - offset)
            return DataBounds();
        return DataBounds(m_data + offset, size);
    }

    /// A little-endian word at any alignment; false (out untouched) when it does not lie inside.
    bool ReadU8(uint64_t offset, uint32_t& out) const { return ReadLittle(offset, 1, out); }
    bool ReadU16(uint64_t offset, uint32_t& out) const { return ReadLittle(offset, 2, out); }
    bool ReadU32(uint64_t offset, uint32_t& out) const { return ReadLittle(offset, 4, out); }

private:
    [[nodiscard]] bool ReadLittle(uint64_t offset, uint32_t bytes, uint32_t& out) const
    {
        if (m_data == nullptr || offset > m_size || bytes > m_size - offset)
            return false;
        uint32_t value = 0;
        for (uint32_t i = 0; i < bytes; ++i)
            value |= uint32_t(m_data[offset + i]) << (8 * i);
        out = value;
        return true;
    }

    const uint8_t* m_data = nullptr;
    uint64_t m_size = 0;   ///< bytes
};

/// A 32-bit offset kept in loaded data that names a T (or the first of several) counted from the
/// start of the data it lies in. Four bytes, so it stands in a record exactly where the file has it.
template <typename T>
struct OffsetPointer
{
    uint32_t m_offset;

    /// The target (`count` Ts) inside bounds, or null when it does not lie inside or is misaligned.
    const T* Get(const DataBounds& bounds, uint64_t count = 1) const { return bounds.template At<T>(m_offset, count); }
};

/// A signed 32-bit offset kept in loaded data that names a T counted from the offset field itself.
/// Resolving it needs the bounds of the data the field lies in; 0 names the field itself, which
/// formats use for "none".
template <typename T>
struct SelfRelativePointer
{
    int32_t m_offset;

    bool IsNull() const { return m_offset == 0; }
    /// The target (`count` Ts) inside bounds, or null when this field or the target lies outside
    /// them, or the target is misaligned.
    const T* Get(const DataBounds& bounds, uint64_t count = 1) const
    {
        return bounds.template AtRelative<T>(this, m_offset, count);
    }
};

static_assert(sizeof(OffsetPointer<uint32_t>) == 4 && alignof(OffsetPointer<uint32_t>) == 4);
static_assert(sizeof(SelfRelativePointer<uint32_t>) == 4 && alignof(SelfRelativePointer<uint32_t>) == 4);
static_assert(std::is_trivially_copyable_v<OffsetPointer<uint32_t>> &&
              std::is_standard_layout_v<SelfRelativePointer<uint32_t>>);
