/*
 * Turns an overlay file into one JSON object on standard output. RunOverlayCommand reads the whole
 * file, lets OverlaySet decode it, then walks the items in index order and joins their ItemJson
 * texts. ItemJson writes the common fields first and lets the item's kind decide what follows. The
 * text is built in full before it is printed.
 */
#include "tools/OverlayCommand.h"

#include "tools/CommandFiles.h"
#include "ui/hud/OverlaySet.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

const char* const kOverlayUsage = "  overlay FILE           print an overlay file's reference size and items as JSON\n";

namespace
{
constexpr uint64_t kMaxFileBytes = uint64_t(1) << 26;

/// A float with 9 significant digits; null for an infinity or a NaN.
std::string Number(float value)
{
    // JSON has no spelling for infinity or NaN, and printf would write "inf" or "nan", which a
    // parser rejects.
    if (!std::isfinite(value))
        return "null";
    // Nine significant digits bring a float back exactly; 0.1f, for one, prints as 0.100000001. A
    // long result such as -1.17549435e-38 has 15 characters, so 32 leaves room.
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", double(value));
    return text;
}

std::string Numbers(std::initializer_list<float> values)
{
    std::string text = "[";
    // A length above 1 means a value already follows the bracket, so commas fall between values:
    // {1, 2.5} gives [1, 2.5] and an empty list gives [].
    for (const float value : values)
        text += (text.size() > 1 ? ", " : "") + Number(value);
    return text + "]";
}

std::string ItemJson(const OverlayItem& item)
{
    std::string text = "{\"kind\": " + std::to_string(item.m_kind) + ", \"id\": " + std::to_string(item.m_id) +
                       ", \"group\": " + std::to_string(item.m_group) +
                       ", \"visible\": " + (item.m_visible ? "true" : "false") +
                       ", \"texture\": " + std::to_string(item.m_texture) + ", \"colour\": " +
                       Numbers({item.m_colour[0], item.m_colour[1], item.m_colour[2], item.m_colour[3]});
    // Both sprite kinds share these fields, and the rotated one adds its pivot and angle. A kind
    // that is neither sprite nor text ends with the common fields and is still closed as valid
    // JSON.
    if (item.m_kind == EOverlayKind_Sprite || item.m_kind == EOverlayKind_RotatedSprite)
    {
        text += ", \"position\": " + Numbers({item.m_x, item.m_y}) + ", \"size\": " +
                Numbers({item.m_width, item.m_height}) + ", \"uv\": " +
                Numbers({item.m_uv[0], item.m_uv[1], item.m_uv[2], item.m_uv[3]}) + ", \"pixels\": " +
                Numbers({item.m_pixelWidth, item.m_pixelHeight});
        if (item.m_kind == EOverlayKind_RotatedSprite)
            text += ", \"pivot\": [" + std::to_string(item.m_pivotX) + ", " + std::to_string(item.m_pivotY) +
                    "], \"angle\": " + Number(item.m_angle);
    }
    else if (item.m_kind == EOverlayKind_Text)
    {
        text += ", \"font\": " + std::to_string(item.m_fontSlot) + ", \"position\": " + Numbers({item.m_x, item.m_y}) +
                ", \"wrap\": " + Number(item.m_wrapWidth) + ", \"scale\": " + Numbers({item.m_scaleX, item.m_scaleY}) +
                ", \"align\": " + std::to_string(item.m_align) + ", \"string\": " + std::to_string(item.m_stringId);
    }
    return text + "}";
}
} // namespace

int RunOverlayCommand(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string path = argv[2];
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(path, kMaxFileBytes, bytes, error))
    {
        std::fprintf(stderr, "tamsol-data overlay: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    OverlaySet set;
    EOverlayFileFault fault = EOverlayFileFault_None;
    if (!set.ReadImage(bytes.data(), bytes.size(), &fault))
    {
        std::fprintf(stderr, "tamsol-data overlay: %s: read as an empty set: %s\n", path.c_str(),
                     OverlayFileFaultText(fault));
        return 1;
    }
    std::string json = "{\"count\": " + std::to_string(set.GetCount()) + ", \"reference\": " +
                       Numbers({set.GetReferenceWidth(), set.GetReferenceHeight()}) + ", \"items\": [";
    for (int32_t i = 0; i < set.GetCount(); ++i)
        json += (i > 0 ? ", " : "") + ItemJson(set.GetItem(i));
    json += "]}";
    std::printf("%s\n", json.c_str());
    return 0;
}
