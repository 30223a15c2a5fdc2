#pragma once

#include <filesystem>
#include <string>
#include <vector>

/// How a file of the demo tree holds its data.
enum EDemoFileForm
{
    EDemoFileForm_Text,   ///< text the game scans
    EDemoFileForm_Binary, ///< records in one of the game's binary formats
};

/// One file the demo tree holds.
struct DemoFile
{
    std::string m_gamePath; ///< as the game names it when it reads it ("LANG:TEXT\GENERIC.TXT")
    std::string m_treePath; ///< below the tree's root, '/' between folders, as written
    EDemoFileForm m_form = EDemoFileForm_Binary;
    /// A game started on the tree as written reads it; the texts of the languages it does not
    /// choose are there for a player who chooses them.
    bool m_readOnNormalRun = true;
};

/// Every file WriteDemoData writes, in the order it writes them.
std::vector<DemoFile> DemoDataFiles();

/// Writes the demo data tree into outDir, reading its sources from sourceDir. The level list
/// forces no level (the game boots to the title) unless `forcedStart` names one to start at once.
/// Answers false with a one-line reason in error on failure.
[[nodiscard]] bool WriteDemoData(const std::filesystem::path& sourceDir, const std::filesystem::path& outDir,
                                 std::string& error, int forcedStart = -1);
