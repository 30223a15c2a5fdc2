/*
 * Prints a film's size, frame count, rate and sound tracks as one JSON object. The path is checked
 * first, then the video system opens it over the host's files and clock, and nothing reaches
 * stdout until the open has succeeded. Refusals go to stderr through one helper that also supplies
 * exit code 1.
 */
#include "tools/FilmCommand.h"

#include "platform/ffmpeg/FfmpegVideoSystem.h"
#include "platform/posix/PosixHostClock.h"
#include "platform/posix/PosixHostFileSystem.h"
#include "platform/video/VideoSystem.h"
#include "tools/CommandFiles.h"

#include <cstdio>
#include <string>

const char* const kFilmUsage = "  film FILE              print a film's size, length and sound tracks as JSON\n";

namespace
{
int Refuse(const std::string& file, const std::string& what)
{
    std::fprintf(stderr, "tamsol-data film: %s: %s\n", file.c_str(), what.c_str());
    return 1;
}
} // namespace

int RunFilmCommand(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string file = argv[2];
    std::string refusal;
    if (!IsReadableRegularFile(file, refusal))
        return Refuse(file, refusal);

    PosixHostFileSystem files;
    PosixHostClock clock;
    // Holds pointers to files and clock, so both are declared before it and outlive it.
    FfmpegVideoSystem video(&files, &clock);
    std::unique_ptr<VideoStream> film = video.Open(file.c_str(), -1);
    if (film == nullptr)
        return Refuse(file, video.GetRefusal());
    VideoInfo info;
    film->GetInfo(info);
    std::printf("{\"width\": %u, \"height\": %u, \"frames\": %u, \"rate\": %u, \"tracks\": [", info.m_width,
                info.m_height, info.m_frameCount, VideoStream::kFramesPerSecond);
    // The comma goes before each track but the first, so a film without sound prints an empty
    // array.
    for (uint32_t track = 0; track < info.m_trackCount; ++track)
        std::printf("%s{\"rate\": %u, \"channels\": %u}", track == 0 ? "" : ", ", info.m_tracks[track].m_rate,
                    info.m_tracks[track].m_channels);
    std::printf("]}\n");
    return 0;
}
