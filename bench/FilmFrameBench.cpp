// One frame of a 640 x 360 film decoded by FFmpeg and copied into the 1024 x 512 video texture's
// pixels, as the film player does once per film frame (the demo's credits film, looping), against a
// plain copy of the whole texture. The "frame share" counter is the time of one iteration as a
// fraction of a 60 Hz frame (16.7 ms).
#include "platform/ffmpeg/FfmpegVideoSystem.h"
#include "platform/null/ManualHostClock.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "tools/content/DemoFilmData.h"

#include "bench/KeepResult.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kPitch = 1024 * 4;
constexpr uint32_t kRows = 512;
constexpr double kFrameSeconds = 1.0 / 60.0;

void ReportFrameShare(benchmark::State& state)
{
    state.counters["frame share"] = benchmark::Counter(double(state.iterations()) * kFrameSeconds,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FilmFrameDecodeAndCopy(benchmark::State& state)
{
    std::vector<uint8_t> film;
    std::string error;
    MemoryHostFileSystem files;
    ManualHostClock clock;
    if (!DemoFilmData::BuildFilm(DemoFilmData::kCredits, film, error) || !files.AddFile("/CREDITS.XMV", film))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    FfmpegVideoSystem video(&files, &clock);
    std::unique_ptr<VideoStream> stream = video.Open("/CREDITS.XMV", -1);
    if (stream == nullptr)
    {
        state.SkipWithError(video.GetRefusal());
        return;
    }
    std::vector<uint8_t> texture(size_t(kPitch) * kRows);
    for (auto _ : state)
    {
        clock.AdvanceSeconds(0.04);
        if (!stream->DecodeFrame() || !stream->CopyToBuffer(texture.data(), kPitch, kRows, false))
        {
            state.SkipWithError("a frame was not decoded");
            return;
        }
        stream->NextFrame();
        KeepResult(texture[size_t(kPitch) * 180 + 1280]);
    }
    ReportFrameShare(state);
}
BENCHMARK(BM_FilmFrameDecodeAndCopy)->Unit(benchmark::kMillisecond);

void BM_TextureMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> source(size_t(kPitch) * kRows, 0x5A);
    std::vector<uint8_t> texture(source.size());
    for (auto _ : state)
    {
        std::memcpy(texture.data(), source.data(), texture.size());
        KeepResult(texture[texture.size() / 2]);
        source[0] ^= 1;
    }
    ReportFrameShare(state);
}
BENCHMARK(BM_TextureMemcpy)->Unit(benchmark::kMillisecond);
} // namespace
