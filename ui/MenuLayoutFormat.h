#pragma once

#include <cstdint>
#include <cstring>

// The menu layout entry ("RMDL") as it lies in a menu file: a header, animation records, a table
// of record sizes, then the screens with their rows of widgets. Little-endian, read in place.

inline constexpr uint32_t kMenuLayoutTag = 0x4C444D52u;    ///< "RMDL"
inline constexpr uint32_t kMenuLayoutHeaderBytes = 16;
inline constexpr uint32_t kAnimationRecordBytes = 20;
inline constexpr uint32_t kMenuSizeTableEntries = 11;

inline constexpr uint32_t kMaxMenuScreens = 64;
inline constexpr uint32_t kMaxScreenWidgets = 64;
inline constexpr uint32_t kMaxGroupRows = 4;
inline constexpr uint32_t kMaxGroupRowChildren = 8;
inline constexpr uint32_t kMaxMenuHistory = 32;

// What this program reads of each record (the table may give more; the rest is skipped).
inline constexpr uint32_t kScreenRecordBytes = 92;
inline constexpr uint32_t kWidgetHeaderBytes = 44;
inline constexpr uint32_t kGroupRecordBytes = 488;

/// Widget kinds, as the kind byte gives them.
enum EMenuWidgetKind : uint8_t
{
    EMenuWidgetKind_Picture = 1,
    EMenuWidgetKind_Text = 2,
    EMenuWidgetKind_Group = 3,
    EMenuWidgetKind_MovieFrame = 4,
    EMenuWidgetKind_Bar = 5,
    EMenuWidgetKind_List = 6,
    EMenuWidgetKind_Icon = 7,
    EMenuWidgetKind_Choice = 8,
};
inline constexpr uint32_t kMenuWidgetKinds = 8;

/// Bytes of each kind's record that this program reads, by kind (index 0 unused; the group's is
/// read after its children).
inline constexpr uint32_t kWidgetRecordBytes[kMenuWidgetKinds + 1] = {0, 2, 84, kGroupRecordBytes, 0, 38, 40, 52, 104};

/// The eleven record sizes T0..T10 of the writing tool.
struct MenuSizeTable
{
    uint32_t m_sizes[kMenuSizeTableEntries] = {};

    uint32_t ScreenRecord() const { return m_sizes[1]; }
    uint32_t WidgetHeader() const { return m_sizes[2]; }
    uint32_t GroupChildMovieFrame() const { return m_sizes[6]; }
    /// The size of the kind's record in the file (the group's after its children); 0 for the
    /// movie frame, which has none.
    uint32_t KindRecord(uint32_t kind) const
    {
        switch (kind)
        {
        case EMenuWidgetKind_Text: return m_sizes[3];
        case EMenuWidgetKind_Picture: return m_sizes[4];
        case EMenuWidgetKind_Group: return m_sizes[5];
        case EMenuWidgetKind_Bar: return m_sizes[7];
        case EMenuWidgetKind_List: return m_sizes[8];
        case EMenuWidgetKind_Icon: return m_sizes[9];
        case EMenuWidgetKind_Choice: return m_sizes[10];
        default: return 0;
        }
    }
};

/// The layout header's fields as read.
struct MenuLayoutHeader
{
    uint8_t m_screenCount = 0;
    uint8_t m_firstScreen = 0;
    bool m_gated = false;
    uint16_t m_animationCount = 0;
    uint16_t m_designWidth = 0;
    uint16_t m_designHeight = 0;
};

/// One animation record: two tracks, each an opcode, a duration (seconds) and a value.
struct AnimationRecord
{
    int16_t m_opcode[2] = {};
    float m_duration[2] = {};
    float m_value[2] = {};
};

/// A forward-only reader of one layout entry. No read leaves the entry: a read or skip that would
/// fails, reads nothing, and leaves the cursor failed for good.
class MenuLayoutCursor
{
public:
    MenuLayoutCursor(const uint8_t* data, uint32_t size) : m_data(data), m_size(size) {}

    bool Failed() const { return m_failed; }
    uint32_t Position() const { return m_position; }
    uint32_t Remaining() const { return m_failed ? 0 : m_size - m_position; }

    bool Skip(uint32_t bytes);
    /// Copies min(fileSize, destinationSize) bytes and moves the cursor fileSize bytes; the bytes
    /// of the destination that the file does not reach keep what the caller put there (defaults).
    bool ReadClamped(void* destination, uint32_t fileSize, uint32_t destinationSize);
    bool ReadU8(uint8_t& value);
    bool ReadU32(uint32_t& value);

private:
    const uint8_t* m_data;
    uint32_t m_size;
    uint32_t m_position = 0;
    bool m_failed = false;
};

/// Little-endian field reads from a record copy.
template <typename T>
T ReadField(const uint8_t* record, uint32_t offset)
{
    T value;
    std::memcpy(&value, record + offset, sizeof(T));
    return value;
}
