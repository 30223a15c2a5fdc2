#pragma once

#include "tools/content/MenuLayoutWriter.h"
#include "tools/content/StringTableWriter.h"

#include <array>
#include <string>
#include <vector>

/// A menu described in text (data-src/GUI/*.menu): its layout, pictures and strings.
struct MenuSource
{
    MenuLayoutSource m_layout;
    std::vector<uint32_t> m_pictures;                        ///< by index, 0xAARRGGBB
    std::array<std::vector<StringTableEntry>, 3> m_strings;  ///< ENG, FRE, GER
};

/// Reads the text form of a menu:
///   design W H | picture INDEX AARRGGBB | animation OP0 OP1 DUR0 DUR1 VAL0 VAL1
///   string ID ENG|FRE|GER TEXT (\uXXXX escapes)
///   screen NAME [enter=E] [back=E] [background=N] [focus=N] [clears-history=1] [no-history=1]
///   KIND X Y W H [key=value...]     a widget of the screen (picture, text, bar, movie, group)
///   group X Y W H [...] / row / widgets / end
/// Widget keys: colour=r,g,b,a picture= text= style= intro= loop= outro= cells= gap= background=
/// direction= query=; group keys: up= down= left= right= select= (focus:N, open:N or back) and
/// up-action= ... select-action=.
namespace MenuSourceReader
{
/// False with "line N: reason".
[[nodiscard]] bool Read(const std::string& text, MenuSource& out, std::string& error);
}
