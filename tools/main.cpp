// tamsol-data: the content builder and data inspection commands.
#include "tools/ChunkCommand.h"
#include "tools/FilmCommand.h"
#include "tools/FontCommand.h"
#include "tools/GroundCommand.h"
#include "tools/LayoutCommand.h"
#include "tools/LevelsCommand.h"
#include "tools/MenuCommand.h"
#include "tools/MissionCommand.h"
#include "tools/ProfileCommand.h"
#include "tools/AnimsCommand.h"
#include "tools/CharactersCommand.h"
#include "tools/RoadsCommand.h"
#include "tools/NavmapCommand.h"
#include "tools/SpoolCommand.h"
#include "tools/Lzrw3aCommand.h"
#include "tools/ParticlesCommand.h"
#include "tools/MoodCommand.h"
#include "tools/OverlayCommand.h"
#include "tools/SaveCommand.h"
#include "tools/SoundsCommand.h"
#include "tools/StringsCommand.h"
#include "tools/VehicleCommand.h"
#include "core/files/DataFileReport.h"
#include "tools/content/DemoData.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Prints the help and returns 2, the exit code for a wrong command line, so callers can return its
// result directly. The format needs one %s for each usage text: a text added without its %s would
// not be printed, and a %s without a text is undefined behaviour.
int Usage()
{
    std::fprintf(stderr,
                 "usage: tamsol-data COMMAND ...\n"
                 "  demo OUTDIR            write the demo data tree into OUTDIR\n"
                 "%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s",
                 kLzrw3aUsage, kChunkUsage, kSaveUsage, kProfileUsage, kStringsUsage, kFontUsage, kLevelsUsage,
                 kSpoolUsage, kAnimsUsage, kCharactersUsage, kLayoutUsage, kGroundUsage, kMenuUsage, kSoundsUsage,
                 kHandlingUsage, kVehicleUsage, kRoadsUsage, kParticlesUsage, kNavmapUsage, kMoodUsage, kOverlayUsage,
                 kMissionUsage, kFilmUsage);
    return 2;
}

int RunDemo(int argc, char** argv)
{
    // The program name, "demo" and the output directory make three; a missing or extra argument
    // gets the help.
    if (argc != 3)
        return Usage();
    std::string error;
    if (!WriteDemoData(TAMSOL_DATA_SRC_DIR, argv[2], error))
    {
        // A failure while writing returns 1, which keeps it apart from the 2 of a wrong command
        // line.
        std::fprintf(stderr, "tamsol-data demo: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

/// The inspection commands say in their own words what is wrong with the file they were given;
/// the game's data report would say it a second time.
void KeepDataReportsQuiet(const char*)
{
}
}

// Picks the command by comparing argv[1] with whole, case-sensitive names. Each command gets the
// full argument list, so its own name is at argv[1] and its first argument at argv[2]. A result of
// 2 means the arguments were wrong and brings up the help; other results become the exit code
// unchanged.
int main(int argc, char** argv)
{
    // This has to come first, since the comparisons below read argv[1].
    if (argc < 2)
        return Usage();
    // The demo is handled before the report hook is set, so data reports made while it writes are
    // not silenced.
    if (std::strcmp(argv[1], "demo") == 0)
        return RunDemo(argc, argv);
    // Set ahead of the commands below, so that it is in place before one of them opens a file.
    SetDataReportHook(&KeepDataReportsQuiet);
    if (std::strcmp(argv[1], "lzrw3a") == 0)
    {
        const int result = RunLzrw3aCommand(argc, argv);
        // A command must keep 2 for bad arguments: returning it for an unreadable file, say, would
        // bury the message under the whole help text.
        return result == 2 ? Usage() : result;
    }
    // Three names lead to one function, and argv[1] is the only thing that tells it which was
    // typed.
    if (std::strcmp(argv[1], "moods") == 0 || std::strcmp(argv[1], "lighting") == 0 || std::strcmp(argv[1], "sky") == 0)
    {
        const int result = RunMoodCommand(argc, argv);
        return result == 2 ? Usage() : result;
    }
    if (std::strcmp(argv[1], "mission") == 0)
    {
        const int result = RunMissionCommand(argc, argv);
        return result == 2 ? Usage() : result;
    }
    if (std::strcmp(argv[1], "overlay") == 0)
    {
        const int result = RunOverlayCommand(argc, argv);
        return result == 2 ? Usage() : result;
    }
    if (std::strcmp(argv[1], "particles") == 0)
    {
        const int result = RunParticlesCommand(argc, argv);
        return result == 2 ? Usage() : result;
    }
    if (std::strcmp(argv[1], "chunk") == 0)
    {
        const int result = RunChunkCommand(argc, argv);
        return result == 2 ? Usage() : result;
    }
    if (std::strcmp(argv[1], "film") == 0)
    {
        const int result = RunFilmCommand(argc, argv);
        return result == 2 ? Usage() : result;
    }
    if (std::strcmp(argv[1], "save") == 0)
    {
        const int result = RunSaveCommand(argc, argv);
        return result == 2 ? Usage() : result;
    }
    if (std::strcmp(argv[1], "profile") == 0 || std::strcmp(argv[1], "userconfig") == 0)
    {
        // The test above lets just two names through, so the first letter decides: 'p' is profile,
        // otherwise userconfig. Another name added to that test would need more than its first
        // letter checked here.
        const int result = argv[1][0] == 'p' ? RunProfileCommand(argc, argv) : RunUserConfigCommand(argc, argv);
        return result == 2 ? Usage() : result;
    }
    if (std::strcmp(argv[1], "strings") == 0 || std::strcmp(argv[1], "font") == 0)
    {
        // Other commands start with 's' too, such as save and spool, but the whole-name test has
        // already ruled them out.
        const int result = argv[1][0] == 's' ? RunStringsCommand(argc, argv) : RunFontCommand(argc, argv);
        return result == 2 ? Usage() : result;
    }
    if (std::strcmp(argv[1], "menu") == 0)
    {
        const int result = RunMenuCommand(argc, argv);
        return result == 2 ? Usage() : result;
    }
    if (std::strcmp(argv[1], "levels") == 0)
    {
        const int result = RunLevelsCommand(argc, argv);
        return result == 2 ? Usage() : result;
    }
    if (std::strcmp(argv[1], "anims") == 0)
    {
        const int result = RunAnimsCommand(argc, argv);
        return result == 2 ? Usage() : result;
    }
    if (std::strcmp(argv[1], "characters") == 0)
    {
        const int result = RunCharactersCommand(argc, argv);
        return result == 2 ? Usage() : result;
    }
    if (std::strcmp(argv[1], "spool") == 0)
    {
        const int result = RunSpoolCommand(argc, argv);
        return result == 2 ? Usage() : result;
    }
    if (std::strcmp(argv[1], "handling") == 0 || std::strcmp(argv[1], "vehicle") == 0)
    {
        // Here 'h' is handling and the only other name let through is vehicle.
        const int result = argv[1][0] == 'h' ? RunHandlingCommand(argc, argv) : RunVehicleCommand(argc, argv);
        return result == 2 ? Usage() : result;
    }
    if (std::strcmp(argv[1], "layout") == 0)
    {
        const int result = RunLayoutCommand(argc, argv);
        return result == 2 ? Usage() : result;
    }
    if (std::strcmp(argv[1], "ground") == 0)
    {
        const int result = RunGroundCommand(argc, argv);
        return result == 2 ? Usage() : result;
    }
    if (std::strcmp(argv[1], "roads") == 0)
    {
        const int result = RunRoadsCommand(argc, argv);
        return result == 2 ? Usage() : result;
    }
    if (std::strcmp(argv[1], "navmap") == 0)
    {
        const int result = RunNavmapCommand(argc, argv);
        return result == 2 ? Usage() : result;
    }
    if (std::strcmp(argv[1], "sounds") == 0)
    {
        const int result = RunSoundsCommand(argc, argv);
        return result == 2 ? Usage() : result;
    }
    // Unknown names end here with the help and exit code 2. A new command needs its own branch
    // above this line, and its text in Usage.
    return Usage();
}
