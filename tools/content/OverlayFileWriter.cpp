/*
 * Turns authored overlay text into item lists, and item lists into the bytes of an overlay file.
 * Parse takes the text a line at a time, lets ReadField fill one item from its key=value fields,
 * and appends a copy of that item for each id. Write then lays out a header and one fixed-size
 * record per item, in list order. The two meet only in OverlayFileSource, so a source can also be
 * filled in by hand and written without any text.
 */
#include "tools/content/OverlayFileWriter.h"

#include <cstring>
#include <sstream>

namespace OverlayFileWriter
{
namespace
{
// Copies the value's bytes in the host's byte order. The width written is that of T, so a field's
// declared type decides how many bytes it takes, and the caller must leave room for them in the
// buffer.
template <typename T>
void Put(std::vector<uint8_t>& out, size_t offset, T value)
{
    std::memcpy(out.data() + offset, &value, sizeof(T));
}

// Builds the record in a zeroed scratch buffer, so bytes that the item's kind does not use come
// out as 0. The colour, texture, visibility, kind, group and id sit at the same offsets for every
// kind; the bytes between depend on the kind.
void PutRecord(const OverlayItemSource& item, uint8_t* record)
{
    std::vector<uint8_t> bytes(kRecordBytes, 0);
    for (int c = 0; c < 4; ++c)
        Put(bytes, size_t(c) * 4, item.m_colour[c]);
    Put(bytes, 56, item.m_texture);
    bytes[96] = item.m_visible ? 1 : 0;
    bytes[97] = uint8_t(item.m_kind);
    Put(bytes, 98, item.m_group);
    Put(bytes, 100, item.m_id);
    // Text and the other kinds use the same bytes differently: offset 24 holds x for text but the
    // width for a sprite, and a sprite's x is at 16. Changing an item's kind therefore changes how
    // its whole middle part is read.
    if (item.m_kind == 2)
    {
        Put(bytes, 16, item.m_fontSlot);
        Put(bytes, 24, item.m_x);
        Put(bytes, 28, item.m_y);
        Put(bytes, 32, item.m_wrapWidth);
        Put(bytes, 36, item.m_scale[0]);
        Put(bytes, 40, item.m_scale[1]);
        Put(bytes, 48, item.m_align);
        Put(bytes, 68, item.m_stringId);
    }
    else
    {
        Put(bytes, 16, item.m_x);
        Put(bytes, 20, item.m_y);
        Put(bytes, 24, item.m_width);
        Put(bytes, 28, item.m_height);
        for (int c = 0; c < 4; ++c)
            Put(bytes, 32 + size_t(c) * 4, item.m_uv[c]);
        Put(bytes, 48, item.m_pixelWidth);
        Put(bytes, 52, item.m_pixelHeight);
        bytes[58] = item.m_pivotX;
        bytes[59] = item.m_pivotY;
        Put(bytes, 60, item.m_angle);
    }
    std::memcpy(record, bytes.data(), kRecordBytes);
}

/// Reads up to `count` comma-separated floats; false when one is no number.
bool Floats(const std::string& value, float* out, size_t count, size_t& read)
{
    std::stringstream stream(value);
    std::string part;
    // Reset first so that the caller can compare it with the number it needs, since fewer than
    // `count` values still count as success here.
    read = 0;
    while (std::getline(stream, part, ','))
    {
        // One value too many is refused, not dropped: with a count of 2, "1,2,3" fails at the
        // third part. The values before it have already been stored by then.
        if (read == count)
            return false;
        char* end = nullptr;
        out[read] = std::strtof(part.c_str(), &end);
        // The conversion must use up the whole part. "12px" stops at the p and is refused, and so
        // is the empty part in "1,,2".
        if (part.empty() || end == nullptr || *end != '\0')
            return false;
        ++read;
    }
    return read > 0;
}

bool Float(const std::string& value, float& out)
{
    size_t read = 0;
    // A count of 1 makes a list such as "1,2" fail, so no separate check of `read` is needed.
    return Floats(value, &out, 1, read);
}

// Appends to `out` without clearing it. Two id fields on one line therefore add up: "id=1 id=2"
// gives the same ids as "id=1,2".
bool Integers(const std::string& value, std::vector<int32_t>& out)
{
    std::stringstream stream(value);
    std::string part;
    while (std::getline(stream, part, ','))
    {
        char* end = nullptr;
        // Base 10 is fixed, so "010" is ten, and "0x10" stops at the x and is refused below.
        const long number = std::strtol(part.c_str(), &end, 10);
        if (part.empty() || end == nullptr || *end != '\0')
            return false;
        out.push_back(int32_t(number));
    }
    return !out.empty();
}

bool Integer(const std::string& value, int32_t& out)
{
    std::vector<int32_t> numbers;
    if (!Integers(value, numbers) || numbers.size() != 1)
        return false;
    out = numbers[0];
    return true;
}

/// One key of an item line; false when the key is unknown or its value is not of its form.
bool ReadField(const std::string& key, const std::string& value, int (*pictureIndex)(const std::string&),
               OverlayItemSource& item, std::vector<int32_t>& ids, float* step)
{
    int32_t number = 0;
    size_t read = 0;
    if (key == "id")
        return Integers(value, ids);
    // When the number does not parse, the condition is false and control runs on through the other
    // keys to the final return false. The comma expression stores the value and then yields true.
    if (key == "group" && Integer(value, number))
        return item.m_group = int16_t(number), true;
    if (key == "visible" && Integer(value, number))
        return item.m_visible = number != 0, true;
    if (key == "pic")
    {
        // A missing lookup function is treated like an unknown picture name, so any pic field then
        // fails.
        const int index = pictureIndex != nullptr ? pictureIndex(value) : -1;
        if (index < 0)
            return false;
        item.m_texture = uint16_t(index);
        return true;
    }
    if (key == "x")
        return Float(value, item.m_x);
    if (key == "y")
        return Float(value, item.m_y);
    // One key sets both sizes: w=64 gives a width and a pixel width of 64. The && keeps the second
    // from being set when the value is bad.
    if (key == "w")
        return Float(value, item.m_width) && (item.m_pixelWidth = item.m_width, true);
    if (key == "h")
        return Float(value, item.m_height) && (item.m_pixelHeight = item.m_height, true);
    // All four values are needed: Floats refuses a fifth, and the test on `read` refuses fewer
    // than four.
    if (key == "uv")
        return Floats(value, item.m_uv, 4, read) && read == 4;
    if (key == "colour")
        return Floats(value, item.m_colour, 4, read) && read == 4;
    if (key == "pivot")
    {
        std::vector<int32_t> pivot;
        // Each pivot value is stored in a single byte, so the range is checked before narrowing.
        if (!Integers(value, pivot) || pivot.size() != 2 || pivot[0] < 0 || pivot[0] > 255 || pivot[1] < 0 ||
            pivot[1] > 255)
            return false;
        item.m_pivotX = uint8_t(pivot[0]);
        item.m_pivotY = uint8_t(pivot[1]);
        return true;
    }
    if (key == "angle")
        return Float(value, item.m_angle);
    if (key == "font" && Integer(value, number))
        return item.m_fontSlot = number, true;
    if (key == "wrap")
        return Float(value, item.m_wrapWidth);
    if (key == "scale")
        return Floats(value, item.m_scale, 2, read) && read == 2;
    if (key == "align" && Integer(value, number))
        return item.m_align = number, true;
    if (key == "string" && Integer(value, number))
        return item.m_stringId = number, true;
    // The steps are kept apart from the item because they have no place in the record; Parse
    // applies them when it copies the item for each id.
    if (key == "dx")
        return Float(value, step[0]);
    if (key == "dy")
        return Float(value, step[1]);
    return false;
}
} // namespace

std::vector<uint8_t> Write(const OverlayFileSource& source)
{
    // The full size is set here because the writes below go to fixed places and do not grow the
    // buffer. Two items give 28 + 2 * 112 = 252 bytes.
    std::vector<uint8_t> out(kHeaderBytes + source.m_items.size() * kRecordBytes, 0);
    Put(out, 0, kMagic);
    Put(out, 4, uint32_t(source.m_items.size()));
    Put(out, 8, kHeaderBytes);
    Put(out, 20, source.m_referenceWidth);
    Put(out, 24, source.m_referenceHeight);
    for (size_t i = 0; i < source.m_items.size(); ++i)
        PutRecord(source.m_items[i], out.data() + kHeaderBytes + i * kRecordBytes);
    return out;
}

bool Parse(const std::string& text, int (*pictureIndex)(const std::string&), OverlayFileSource& out, std::string& error)
{
    std::stringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        // Blank and comment lines are counted too, so the number in an error message matches the
        // line in the text.
        ++number;
        const size_t comment = line.find('#');
        // The comment is cut before the line is split into words, so a value cannot contain a '#'.
        if (comment != std::string::npos)
            line.erase(comment);
        std::stringstream words(line);
        std::string kind;
        if (!(words >> kind))
            continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (kind == "REFERENCE")
        {
            if (!(words >> out.m_referenceWidth >> out.m_referenceHeight))
            {
                error = where + "REFERENCE takes a width and a height";
                return false;
            }
            continue;
        }
        OverlayItemSource item;
        if (kind == "SPRITE")
            item.m_kind = 1;
        else if (kind == "TEXT")
            item.m_kind = 2;
        else if (kind == "ROTATED")
            item.m_kind = 3;
        else
        {
            error = where + "unknown item kind \"" + kind + "\"";
            return false;
        }
        std::vector<int32_t> ids;
        float step[2] = {0.0f, 0.0f};
        std::string field;
        while (words >> field)
        {
            const size_t equals = field.find('=');
            const std::string key = field.substr(0, equals);
            const std::string value = equals == std::string::npos ? "" : field.substr(equals + 1);
            // A word without '=' is refused before ReadField sees it. A field like "x=" does get
            // there with an empty value, which the number readers refuse.
            if (equals == std::string::npos || !ReadField(key, value, pictureIndex, item, ids, step))
            {
                error = where + "bad field \"" + field + "\"";
                return false;
            }
        }
        if (ids.empty())
        {
            error = where + "an item needs an id";
            return false;
        }
        for (size_t i = 0; i < ids.size(); ++i)
        {
            // The copies are made after the whole line is read, so dx and dy work wherever they
            // stand in it. With x=0.5, dx=0.1 and id=20,21,22 the items get x 0.5, 0.6 and 0.7:
            // the first stays at the authored position.
            OverlayItemSource copy = item;
            copy.m_id = int16_t(ids[i]);
            copy.m_x += step[0] * float(i);
            copy.m_y += step[1] * float(i);
            out.m_items.push_back(copy);
        }
    }
    return true;
}
}
