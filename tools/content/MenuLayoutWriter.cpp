/*
 * Builds the bytes of a menu layout and packs them into a streamed file with its pictures. The
 * record functions each lay out one fixed-size record from typed arguments, and the caller places
 * these records in the screens and widgets of a MenuLayoutSource. Write walks that tree depth
 * first and emits header, animations, size table and screens, padding or cutting each record to
 * the size the table gives. WriteMenuFile then joins the finished layout with a model of solid
 * colour pages, using the archive and page writers of the font bank.
 */
#include "tools/content/MenuLayoutWriter.h"

#include "core/files/ChunkKinds.h"
#include "tools/content/FontBankWriter.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t kPictureSide = 8;    ///< texels of a solid colour picture page

// The type of the value decides how many bytes are written, so callers must pass the exact field
// type: 1.0f writes 4 bytes, 1.0 would write 8 and run into the next field.
template <typename T>
void Put(std::vector<uint8_t>& out, size_t offset, T value)
{
    if (out.size() < offset + sizeof(T))
        out.resize(offset + sizeof(T));
    std::memcpy(out.data() + offset, &value, sizeof(T));
}

template <typename T>
void Append(std::vector<uint8_t>& out, T value)
{
    Put(out, out.size(), value);
}

/// A text of at most `bytes` bytes (cut to leave a terminator when shorter), zero-filled.
void PutText(std::vector<uint8_t>& out, size_t offset, const std::string& text, size_t bytes)
{
    if (out.size() < offset + bytes)
        out.resize(offset + bytes);
    // The whole field is cleared, so a shorter text is followed by zeros. A text as long as the
    // field fills it with no zero after it, such as 8 letters in an 8-byte name.
    std::memset(out.data() + offset, 0, bytes);
    std::memcpy(out.data() + offset, text.data(), std::min(text.size(), bytes));
}

/// A record laid out as this program reads it, padded with zeros or cut to the file's size.
void AppendRecord(std::vector<uint8_t>& out, const std::vector<uint8_t>& record, uint32_t fileSize)
{
    // A record of 36 bytes written at size 40 gains 4 zeros; at size 32 it loses its last 4 bytes.
    // Either way the data grows by exactly fileSize, which keeps what follows in place.
    const size_t at = out.size();
    out.resize(at + fileSize, 0);
    if (!record.empty())
        std::memcpy(out.data() + at, record.data(), std::min<size_t>(record.size(), fileSize));
}

// Writes the kind byte, the header and the kind's record. A group also carries rows of children,
// written by a recursive call that goes one level deep, since a group inside a group ends at its
// kind byte.
void AppendWidget(std::vector<uint8_t>& out, const MenuWidgetSource& widget, const MenuSizeTable& sizes, bool inGroup)
{
    Append<uint8_t>(out, widget.m_kind);
    // An unknown kind or a nested group leaves only its kind byte in the data, with no header or
    // record after it.
    if (widget.m_kind < 1 || widget.m_kind > kMenuWidgetKinds || (inGroup && widget.m_kind == EMenuWidgetKind_Group))
        return;
    std::vector<uint8_t> header(kWidgetHeaderBytes, 0);
    for (int i = 0; i < 4; ++i)
    {
        Put(header, size_t(i) * 4, widget.m_rect[i]);
        Put(header, 16 + size_t(i) * 4, widget.m_colour[i]);
    }
    Put(header, 32, widget.m_scale);
    for (int i = 0; i < 3; ++i)
        Put(header, 36 + size_t(i) * 2, widget.m_animations[i]);
    // A movie frame inside a group has a header size of its own in the table; the same header
    // bytes are padded or cut to that.
    const bool movieChild = inGroup && widget.m_kind == EMenuWidgetKind_MovieFrame;
    AppendRecord(out, header, movieChild ? sizes.GroupChildMovieFrame() : sizes.WidgetHeader());
    if (widget.m_kind != EMenuWidgetKind_Group)
    {
        AppendRecord(out, widget.m_record, sizes.KindRecord(widget.m_kind));
        return;
    }
    Append<uint32_t>(out, uint32_t(widget.m_rows.size()));
    for (const std::vector<MenuWidgetSource>& row : widget.m_rows)
    {
        Append<uint32_t>(out, uint32_t(row.size()));
        for (const MenuWidgetSource& child : row)
            AppendWidget(out, child, sizes, true);
    }
    // A group's own record follows its children, whereas the other kinds have theirs right after
    // the header.
    AppendRecord(out, widget.m_record, sizes.KindRecord(EMenuWidgetKind_Group));
}
}

namespace MenuLayoutWriter
{
// The table for records exactly as long as the functions below build them. The position of each
// size is part of the format, since Write emits the table in index order.
MenuSizeTable CurrentSizes()
{
    MenuSizeTable sizes;
    sizes.m_sizes[0] = 0;
    sizes.m_sizes[1] = kScreenRecordBytes;
    sizes.m_sizes[2] = kWidgetHeaderBytes;
    sizes.m_sizes[3] = kWidgetRecordBytes[EMenuWidgetKind_Text];
    sizes.m_sizes[4] = kWidgetRecordBytes[EMenuWidgetKind_Picture];
    sizes.m_sizes[5] = kGroupRecordBytes;
    sizes.m_sizes[6] = kWidgetHeaderBytes;
    sizes.m_sizes[7] = kWidgetRecordBytes[EMenuWidgetKind_Bar];
    sizes.m_sizes[8] = kWidgetRecordBytes[EMenuWidgetKind_List];
    sizes.m_sizes[9] = kWidgetRecordBytes[EMenuWidgetKind_Icon];
    sizes.m_sizes[10] = kWidgetRecordBytes[EMenuWidgetKind_Choice];
    return sizes;
}

std::vector<uint8_t> Write(const MenuLayoutSource& source, const MenuSizeTable& sizes)
{
    std::vector<uint8_t> out(kMenuLayoutHeaderBytes, 0);
    // The count is one byte, so a layout holds at most 255 screens. Bytes 0 and 1 of the header
    // stay 0.
    out[2] = uint8_t(source.m_screens.size());
    out[3] = source.m_firstScreen;
    Put(out, 4, source.m_gated);
    Put(out, 6, uint16_t(source.m_animations.size()));
    Put(out, 8, source.m_designWidth);
    Put(out, 10, source.m_designHeight);
    // Each animation is written as pairs: both opcodes, then both durations, then both values.
    for (const AnimationRecord& record : source.m_animations)
    {
        Append(out, record.m_opcode[0]);
        Append(out, record.m_opcode[1]);
        Append(out, record.m_duration[0]);
        Append(out, record.m_duration[1]);
        Append(out, record.m_value[0]);
        Append(out, record.m_value[1]);
    }
    // The table precedes the screens because their records can only be stepped over once the sizes
    // are known.
    for (uint32_t size : sizes.m_sizes)
        Append(out, size);
    for (const MenuScreenSource& screen : source.m_screens)
    {
        AppendRecord(out, screen.m_record, sizes.ScreenRecord());
        // Counts come before their contents at both levels: the number of rows, then for each row
        // its number of widgets.
        Append<uint32_t>(out, uint32_t(screen.m_rows.size()));
        for (const std::vector<MenuWidgetSource>& row : screen.m_rows)
        {
            Append<uint32_t>(out, uint32_t(row.size()));
            for (const MenuWidgetSource& widget : row)
                AppendWidget(out, widget, sizes, false);
        }
    }
    return out;
}

std::vector<uint8_t> ScreenRecord(const std::string& name, const ScreenOptions& options)
{
    std::vector<uint8_t> record(kScreenRecordBytes, 0);
    PutText(record, 0, name, 8);
    PutText(record, 8, options.m_enterEvent, kMenuActionBytes);
    PutText(record, 40, options.m_backEvent, kMenuActionBytes);
    Put(record, 72, options.m_background);
    Put(record, 76, options.m_defaultFocus);
    // Copies bytes 80 to 88 as given; byte 89 stays 0 and the gate value starts at 90.
    std::memcpy(record.data() + 80, options.m_bytes80to88, 9);
    Put(record, 90, options.m_gateValue);
    return record;
}

std::vector<uint8_t> PictureRecord(uint16_t picture)
{
    std::vector<uint8_t> record(kWidgetRecordBytes[EMenuWidgetKind_Picture], 0);
    Put(record, 0, picture);
    return record;
}

std::vector<uint8_t> TextRecord(uint16_t textId, uint8_t style, float scaleX, float scaleY, int16_t marquee,
                                uint16_t pace, const std::string& formatQuery, const std::string& textQuery)
{
    std::vector<uint8_t> record(kWidgetRecordBytes[EMenuWidgetKind_Text], 0);
    Put(record, 0, textId);
    // Byte 2 is left at 0 between the text id and the style.
    record[3] = style;
    Put(record, 4, scaleX);
    Put(record, 8, scaleY);
    Put(record, 12, 0.0f);
    Put(record, 16, marquee);
    Put(record, 18, pace);
    PutText(record, 20, formatQuery, kMenuActionBytes);
    PutText(record, 52, textQuery, kMenuActionBytes);
    return record;
}

std::vector<uint8_t> BarRecord(uint8_t direction, uint8_t cells, uint8_t gap, uint8_t backgroundAlpha,
                               const std::string& query, uint16_t picture)
{
    std::vector<uint8_t> record(kWidgetRecordBytes[EMenuWidgetKind_Bar], 0);
    record[0] = direction;
    record[1] = cells;
    record[2] = gap;
    record[3] = backgroundAlpha;
    PutText(record, 4, query, kMenuActionBytes);
    Put(record, 36, picture);
    return record;
}

// Bytes 25 and 27 stay 0, and the two floats at 28 and 32 are fixed at 1.
std::vector<uint8_t> ListRecord(const float highlight[4], const std::string& name, uint8_t rows, uint8_t style)
{
    std::vector<uint8_t> record(kWidgetRecordBytes[EMenuWidgetKind_List], 0);
    for (int i = 0; i < 4; ++i)
        Put(record, size_t(i) * 4, highlight[i]);
    PutText(record, 16, name, 8);
    record[24] = rows;
    record[26] = style;
    Put(record, 28, 1.0f);
    Put(record, 32, 1.0f);
    return record;
}

std::vector<uint8_t> IconRecord(const float offColour[4], uint16_t on, uint16_t off, const std::string& query)
{
    std::vector<uint8_t> record(kWidgetRecordBytes[EMenuWidgetKind_Icon], 0);
    for (int i = 0; i < 4; ++i)
        Put(record, size_t(i) * 4, offColour[i]);
    Put(record, 16, on);
    Put(record, 18, off);
    PutText(record, 20, query, kMenuActionBytes);
    return record;
}

std::vector<uint8_t> ChoiceRecord(const std::vector<uint16_t>& textIds, uint8_t style, const std::string& query)
{
    std::vector<uint8_t> record(kWidgetRecordBytes[EMenuWidgetKind_Choice], 0);
    // Twelve 16-bit ids fill bytes 0 to 23. Further ids are dropped, as a 13th would overwrite the
    // style at byte 25; unused places stay 0.
    for (size_t i = 0; i < textIds.size() && i < 12; ++i)
        Put(record, i * 2, textIds[i]);
    record[25] = style;
    Put(record, 28, 1.0f);
    Put(record, 32, 1.0f);
    PutText(record, 40, query, kMenuActionBytes);
    // The second action field is not a parameter; it is filled with the text for no action.
    PutText(record, 72, kMenuNoAction, kMenuActionBytes);
    return record;
}

std::vector<uint8_t> GroupRecord(const GroupOptions& options)
{
    std::vector<uint8_t> record(kGroupRecordBytes, 0);
    record[0] = options.m_pointerSelectable ? 1 : 0;
    for (size_t i = 0; i < 5; ++i)
    {
        // Links are 8 bytes apart from byte 4, the type first and the target 4 bytes later: link 2
        // has its type at 20 and its target at 24. The actions form a separate run from byte 100.
        record[4 + i * 8] = options.m_links[i].m_type;
        Put(record, 4 + i * 8 + 4, options.m_links[i].m_target);
        PutText(record, 100 + i * kMenuActionBytes, options.m_actions[i], kMenuActionBytes);
    }
    PutText(record, 260, options.m_stateQuery, kMenuActionBytes);
    PutText(record, 292, options.m_pointerSelect, kMenuActionBytes);
    PutText(record, 324, options.m_pointerCancel, kMenuActionBytes);
    PutText(record, 356, options.m_extraFirst, kMenuActionBytes);
    PutText(record, 388, options.m_extraSecond, kMenuActionBytes);
    PutText(record, 420, options.m_focusEvent, kMenuActionBytes);
    PutText(record, 452, options.m_focusedEvent, kMenuActionBytes);
    Put(record, 484, options.m_flags);
    return record;
}

bool WritePictures(const std::vector<uint32_t>& pictures, std::vector<uint8_t>& out, std::string& error)
{
    // Page p is filled with the colour pictures[p] (0xAARRGGBB), whatever the texel, so a
    // picture's number is its position in the list.
    return FontBankWriter::WritePageModel(uint32_t(pictures.size()), kPictureSide,
                                          [&pictures](uint32_t page, uint64_t) { return pictures[page]; }, out, error);
}

bool WriteMenuFile(const std::vector<uint8_t>& layout, const std::vector<uint32_t>& pictures,
                   std::vector<uint8_t>& out, std::string& error)
{
    std::vector<uint8_t> model;
    // Without pictures no model is built and the file holds the layout alone.
    if (!pictures.empty() && !WritePictures(pictures, model, error))
        return false;
    // The entries point at the caller's layout and the local model, both alive until the archive
    // is written. Entries and names must grow together, since they are matched by index.
    std::vector<std::pair<uint32_t, const std::vector<uint8_t>*>> entries = {{kMenuLayoutTag, &layout}};
    std::vector<std::string> names = {"LAYOUT"};
    if (!pictures.empty())
    {
        entries.push_back({ChunkKind::kModelDataN, &model});
        names.push_back("PICTURES");
    }
    return FontBankWriter::WriteStreamedFile(entries, names, "MENU", out, error);
}
}
