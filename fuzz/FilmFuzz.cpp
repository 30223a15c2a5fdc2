// Fuzz target: bytes as a film opened from memory through the FFmpeg video system, as the game
// opens its films (through the host file layer, the frames timed by a manual clock), every frame
// decoded and copied into a buffer of the video texture's size, then closed. A film is either
// refused with a reason or has a size within 1024 x 512 and at least one frame; no copy writes
// outside the buffer (which the address sanitiser watches).
#include "fuzz/FuzzCheck.h"
#include "platform/ffmpeg/FfmpegVideoSystem.h"
#include "platform/null/ManualHostClock.h"
#include "platform/null/MemoryHostFileSystem.h"

#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t kPitch = 1024 * 4;
constexpr uint32_t kRows = 512;
/// Frames decoded at most: a fuzzed header may promise any number.
constexpr uint32_t kMostFrames = 300;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryHostFileSystem files;
    ManualHostClock clock;
    if (!files.AddFile("/film.XMV", std::vector<uint8_t>(data, data + size)))
        return 0;
    FfmpegVideoSystem video(&files, &clock);
    const int tracks = video.CountSoundTracks("/film.XMV");
    std::unique_ptr<VideoStream> film = video.Open("/film.XMV", tracks > 0 ? 0 : -1);
    if (film == nullptr)
    {
        Check(std::strlen(video.GetRefusal()) > 0);
        return 0;
    }
    VideoInfo info;
    film->GetInfo(info);
    Check(info.m_width >= 1 && info.m_width <= 1024 && info.m_height >= 1 && info.m_height <= 512);
    Check(info.m_frameCount >= 1 && int(info.m_trackCount) == tracks);
    static std::vector<uint8_t> texture(size_t(kPitch) * kRows);
    for (uint32_t frame = 0; frame < info.m_frameCount && frame < kMostFrames; ++frame)
    {
        clock.AdvanceSeconds(0.04);
        if (!film->DecodeFrame())
            break;
        (void)film->CopyToBuffer(texture.data(), kPitch, kRows, frame == 0);
        film->NextFrame();
    }
    film->Close();
    return 0;
}
