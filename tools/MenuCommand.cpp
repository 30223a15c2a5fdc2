/*
 * Prints one menu file as a single JSON document on stdout. The bytes pass through two nested
 * chunk archives: the file itself, then its entry 0, in which the first entry tagged
 * kMenuLayoutTag is the layout. MenuPageController takes that layout in, and the listing is drawn
 * from its getters, with WidgetJson walking each screen's widget tree. The text gathers in one
 * string that is written at the end, so a refusal on the way there leaves stdout empty.
 */
#include "tools/MenuCommand.h"

#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveError.h"
#include "core/files/ChunkArchiveFormat.h"
#include "tools/CommandFiles.h"
#include "ui/MenuGroupWidget.h"
#include "ui/MenuPageController.h"

#include <cstdio>
#include <string>
#include <vector>

const char* const kMenuUsage =
    "  menu FILE              print what the menu reader holds of a menu file (.MEC) as JSON\n";

namespace
{
// 64 MiB (67108864 bytes), the size limit handed to ReadWholeFile.
constexpr uint64_t kMaxMenuBytes = 64ull << 20;

// Answers the exit code 1, so a caller can report and leave in one return statement. The message
// goes to stderr to keep stdout for the JSON.
int Refuse(const std::string& file, const std::string& what)
{
    std::fprintf(stderr, "tamsol-data menu: %s: %s\n", file.c_str(), what.c_str());
    return 1;
}

// Calls itself for the children of a group, so the nesting of the JSON follows the nesting of the
// widgets. Any other kind closes its object after "animations" and has neither "links" nor "rows".
std::string WidgetJson(const MenuWidget& widget)
{
    const MenuWidgetHeader& header = widget.Header();
    std::string out = "{\"kind\": " + std::to_string(widget.Kind()) + ", \"rect\": [" + JsonFloat(header.m_x) + ", " +
                      JsonFloat(header.m_y) + ", " + JsonFloat(header.m_width) + ", " + JsonFloat(header.m_height) +
                      "], \"colour\": [" + JsonFloat(header.m_colour.m_r) + ", " + JsonFloat(header.m_colour.m_g) + ", " +
                      JsonFloat(header.m_colour.m_b) + ", " + JsonFloat(header.m_colour.m_a) +
                      "], \"animations\": [" + std::to_string(header.m_intro) + ", " + std::to_string(header.m_loop) +
                      ", " + std::to_string(header.m_outro) + "]";
    // The kind is what makes the cast below valid: the header fields above are read for any
    // widget, the links and rows just for a group.
    if (widget.Kind() == EMenuWidgetKind_Group)
    {
        const auto& group = static_cast<const MenuGroupWidget&>(widget);
        out += ", \"links\": [";
        for (int i = 0; i < 5; ++i)
            out += std::string(i ? ", " : "") + "[" + std::to_string(group.GetLink(i).m_type) + ", " +
                   std::to_string(group.GetLink(i).m_target) + "]";
        out += "], \"rows\": [";
        // Each row is an array of its own, even when empty: a group with two children in row 0 and
        // none in row 1 prints [[{...}, {...}], []].
        for (uint32_t row = 0; row < group.RowCount(); ++row)
        {
            out += row ? ", [" : "[";
            for (uint32_t i = 0; i < group.ChildCount(row); ++i)
                out += (i ? ", " : "") + WidgetJson(*group.Child(row, i));
            out += "]";
        }
        out += "]";
    }
    return out + "}";
}
}

int RunMenuCommand(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string file = argv[2];
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(file, kMaxMenuBytes, bytes, error))
        return Refuse(file, error);
    // Tested ahead of AttachImage so that a packed file gets a message of its own. A negative
    // answer skips the flag test and leaves it to AttachImage to name the error.
    const int64_t version = ChunkArchive::ChunkHeaderVersion(bytes.data(), bytes.size());
    if (version >= 0 && (uint64_t(version) & ChunkFormat::kPackedFlag) != 0)
        return Refuse(file, "a packed archive (this command reads unpacked menu files)");
    ChunkArchive outer;
    if (!outer.AttachImage(bytes.data(), bytes.size()))
        return Refuse(file, std::string("outer archive: ") + ChunkArchiveErrorText(outer.LastError()));
    // Entry 0 is opened next, so there has to be one.
    if (outer.EntryCount() == 0)
        return Refuse(file, "outer archive: no entries");
    ChunkArchive inner;
    if (!inner.AttachImage(outer.EntryData(0), outer.EntrySize(0)))
        return Refuse(file, std::string("entry 0: ") + ChunkArchiveErrorText(inner.LastError()));
    // Stops at the first matching tag. The bound is tested before the tag is read, and index
    // equals EntryCount() when nothing matched.
    uint32_t index = 0;
    while (index < inner.EntryCount() && inner.EntryTag(index) != kMenuLayoutTag)
        ++index;
    if (index == inner.EntryCount())
        return Refuse(file, "entry 0 holds no RMDL entry");
    MenuPageController controller;
    if (!controller.AttachLayout(inner.EntryData(index), inner.EntrySize(index), 36))
        return Refuse(file, std::string("the layout is refused: ") + controller.Refusal());

    std::string out = "{\"header\": {\"screens\": " + std::to_string(controller.ScreenCount()) +
                      ", \"first_screen\": " + std::to_string(controller.CurrentIndex()) + ", \"gated\": " +
                      ((controller.Flags() & MenuPageController::EFlag_Gated) ? "true" : "false") +
                      ", \"animations\": " + std::to_string(controller.AnimationCount()) + ", \"design\": [" +
                      JsonFloat(controller.GetWidth()) + ", " + JsonFloat(controller.GetHeight()) + "]},\n \"sizes\": [";
    for (uint32_t i = 0; i < kMenuSizeTableEntries; ++i)
        out += (i ? ", " : "") + std::to_string(controller.Sizes().m_sizes[i]);
    out += "],\n \"counts\": [";
    // The bound is inclusive: kinds 0 to kMenuWidgetKinds are listed, one number more than the
    // constant.
    for (uint32_t kind = 0; kind <= kMenuWidgetKinds; ++kind)
        out += (kind ? ", " : "") + std::to_string(controller.KindCount(kind));
    out += "],\n \"screens\": [";
    for (uint32_t s = 0; s < controller.ScreenCount(); ++s)
    {
        const MenuScreen& screen = *controller.Screen(s);
        const MenuScreenRecord& record = screen.Record();
        out += std::string(s ? ",\n  " : "\n  ") + "{\"name\": " + JsonText(record.m_name) +
               ", \"enter\": " + JsonText(record.m_enterEvent) + ", \"back\": " + JsonText(record.m_backEvent) +
               ", \"background\": " + std::to_string(record.m_background) + ", \"focus\": " +
               std::to_string(record.m_defaultFocus) + ", \"widgets\": [";
        for (uint32_t w = 0; w < screen.WidgetCount(); ++w)
            out += (w ? ", " : "") + WidgetJson(*screen.Widget(w));
        out += "]}";
    }
    out += "]}\n";
    std::fputs(out.c_str(), stdout);
    // Buffered output may fail only once it is written out, so the result of the flush decides
    // between exit code 0 and a refusal.
    return std::fflush(stdout) == 0 ? 0 : Refuse(file, "cannot write the listing");
}
