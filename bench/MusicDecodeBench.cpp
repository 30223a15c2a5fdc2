// Decoding the demo's music (IMA ADPCM, 22050 Hz stereo) read by read, as the music thread does.
// The figure is how many times faster than real time one quarter decodes ("realtime" counter).
#include "sound/music/MusicFile.h"
#include "tools/content/DemoMusicData.h"

#include "bench/KeepResult.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
void BM_MusicQuarterDecode(benchmark::State& state)
{
    std::vector<uint8_t> file;
    std::string error;
    MusicFileHeader header;
    if (!DemoMusicData::BuildTrack(0, file, error) ||
        header.Read(file.data(), uint32_t(file.size()), file.size()) != nullptr)
    {
        state.SkipWithError("the demo track");
        return;
    }
    std::vector<int16_t> quarter(header.QuarterBytes() / 2);
    uint32_t read = 0;
    for (auto _ : state)
    {
        header.DecodeRead(file.data() + header.m_dataStart + read * header.m_bytesPerRead, header.m_bytesPerRead,
                          quarter.data());
        KeepResult(quarter[quarter.size() / 2]);
        read = (read + 1) % header.Reads();
    }
    // Seconds of music decoded per second of work.
    state.counters["realtime"] = benchmark::Counter(double(state.iterations()) * header.m_seconds,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MusicQuarterDecode);
} // namespace
