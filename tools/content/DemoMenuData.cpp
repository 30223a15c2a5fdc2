/*
 * Turns the menu texts under the source folder into the bytes of the game's menu files. A menu's
 * layout and its strings come from the same source, which is read and parsed afresh by each call,
 * so the builders share no state and can run in any order. The loading picture needs no source,
 * and the sound file is parsed here line by line into a fixed record of 12 bytes.
 */
#include "tools/content/DemoMenuData.h"

#include "tools/content/DemoFiles.h"

#include "tools/content/MenuSourceReader.h"
#include "core/files/ChunkKinds.h"
#include "tools/content/FontBankWriter.h"
#include "tools/content/MenuLayoutWriter.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
using DemoFiles::ReadSourceText;

/// data-src/GUI/NAME.menu for "GUI\NAME".
fs::path SourceOf(const fs::path& sourceDir, const char* menu)
{
    std::string relative = menu;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return sourceDir / (relative + ".menu");
}

bool ReadMenu(const fs::path& sourceDir, const char* menu, MenuSource& out, std::string& error)
{
    std::string text;
    const fs::path path = SourceOf(sourceDir, menu);
    if (!ReadSourceText(path, text, error))
        return false;
    if (!MenuSourceReader::Read(text, out, error))
    {
        error = path.string() + ": " + error;
        return false;
    }
    return true;
}
}

namespace DemoMenuData
{
bool BuildMenuFile(const fs::path& sourceDir, const char* menu, std::vector<uint8_t>& out, std::string& error)
{
    MenuSource source;
    if (!ReadMenu(sourceDir, menu, source, error))
        return false;
    const std::vector<uint8_t> layout = MenuLayoutWriter::Write(source.m_layout, MenuLayoutWriter::CurrentSizes());
    return MenuLayoutWriter::WriteMenuFile(layout, source.m_pictures, out, error);
}

bool BuildMenuStrings(const fs::path& sourceDir, const char* menu, size_t language, std::vector<uint8_t>& out,
                      std::string& error)
{
    MenuSource source;
    if (!ReadMenu(sourceDir, menu, source, error))
        return false;
    // Languages above 2 get table 2 instead of reading past the last one.
    return StringTableWriter::Write(source.m_strings[std::min<size_t>(language, 2)], out, error);
}

bool BuildLoadingPicture(std::vector<uint8_t>& out, std::string& error)
{
    static constexpr uint32_t kWhite = 0xFFFFFFFFu;
    std::vector<uint8_t> model;
    if (!MenuLayoutWriter::WritePictures({kWhite}, model, error))
        return false;
    return FontBankWriter::WriteStreamedFile({{ChunkKind::kModelDataN, &model}}, {"PICTURES"}, "LOADING", out, error);
}

bool BuildSoundFile(const fs::path& sourceDir, std::vector<uint8_t>& out, std::string& error)
{
    std::string text;
    if (!ReadSourceText(sourceDir / "SOUNDS" / "MENU.txt", text, error))
        return false;
    // The record starts as zeros, so whatever the text leaves out stays 0: bytes 0-3 are the
    // magic, 4-5 the bank, 6-8 the sounds, and 9-11 are never set.
    out.assign(12, 0);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
    {
        // Everything from a '#' on is dropped; without one, find gives npos and substr keeps the
        // whole line. Lines left blank are skipped below.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string key;
        if (!(words >> key))
            continue;
        if (key == "magic")
        {
            std::string magic;
            words >> magic;
            // A longer magic is cut to four characters, and a shorter one leaves the bytes after
            // it as they were.
            std::copy_n(magic.begin(), std::min<size_t>(magic.size(), 4), out.begin());
        }
        else if (key == "bank")
        {
            int slot = -1;
            words >> slot;
            // The slot is stored low byte first: 300 (0x012C) becomes 0x2C, 0x01. A bank line with
            // no number keeps -1, stored as 0xFF, 0xFF.
            out[4] = uint8_t(slot & 0xFF);
            out[5] = uint8_t((slot >> 8) & 0xFF);
        }
        else if (key == "sounds")
        {
            // Reading stops after three numbers or at the first word that is not one; -1 is stored
            // as 0xFF.
            for (int i = 0, sound = 0; i < 3 && (words >> sound); ++i)
                out[size_t(6 + i)] = uint8_t(int8_t(sound));
        }
        else
        {
            error = "SOUNDS/MENU.txt: \"" + key + "\" is not magic, bank or sounds";
            return false;
        }
    }
    return true;
}
}
