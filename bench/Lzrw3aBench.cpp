// LZRW3-A expansion throughput, apart and in place, against memcpy of the same output bytes
// measured in the same run (the "vs_memcpy" counter is expansion speed / memcpy speed).

#include "core/files/Lzrw3aCodec.h"
#include "core/files/Lzrw3aPacker.h"

#include "bench/KeepResult.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr size_t kSourceBytes = 4u << 20;   ///< a large streamed resource
// One timing spans 32 copies and is divided by 32, so a single slow copy or a coarse clock tick
// weighs little in the average.
constexpr int kMemcpyRepeats = 32;

// The values double as benchmark arguments: DataKinds passes them in and the benchmarks cast
// state.range(0) back, so renumbering them changes the run names in the report.
enum EBenchData
{
    EBenchData_Text,   ///< configuration-like text: literals and copies mixed
    EBenchData_Zeros,  ///< copies of 18 bytes only
    EBenchData_Random, ///< literals only (the compressed form forced)
};

// The generator's seed is fixed, so every run packs and expands the same bytes and results can be
// compared between runs.
std::vector<uint8_t> MakeSource(EBenchData kind)
{
    // The vector starts zero-filled, which is the whole of the EBenchData_Zeros case; neither
    // branch below runs for it.
    std::vector<uint8_t> bytes(kSourceBytes);
    std::mt19937 random(5);
    if (kind == EBenchData_Random)
    {
        for (auto& byte : bytes)
            byte = uint8_t(random());
    }
    else if (kind == EBenchData_Text)
    {
        static const char* const kWords[] = {"vehicle ", "speed=", "3.5 ", "END\r\n", "district ", "# note ",
                                             "traffic ", "light ", "-1 ", "camera ", "pedestrian ", "torque "};
        size_t at = 0;
        while (at < bytes.size())
        {
            const uint32_t pick = random();
            // A draw divisible by 3 becomes a number of at most five digits, any other a word from
            // the table: 300009 gives "9 ", 300007 gives kWords[7], "light ".
            const std::string word = pick % 3 == 0 ? std::to_string(pick % 100000) + " " : kWords[pick % 12];
            for (char c : word)
            {
                // The last word rarely ends exactly at the buffer's end, so its surplus characters
                // are dropped here.
                if (at < bytes.size())
                    bytes[at++] = uint8_t(c);
            }
        }
    }
    return bytes;
}

std::vector<uint8_t> PackCompressed(const std::vector<uint8_t>& source)
{
    auto packer = std::make_unique<LzrwPacker>();
    std::vector<uint8_t> block(LzrwPacker::MaxBlockBytes(uint32_t(source.size())));
    // The block is allocated at its worst-case size, then cut to the length the packer returns, so
    // block.size() is afterwards the stream's exact length.
    block.resize(packer->PackCompressed(source.data(), uint32_t(source.size()), block.data(), block.size()));
    return block;
}

/// Seconds per memcpy of `bytes` bytes, averaged.
double MemcpySeconds(size_t bytes)
{
    std::vector<uint8_t> from(bytes, 1);
    // Both buffers are filled before the clock starts, so the first touch of their pages is not
    // counted as copying.
    std::vector<uint8_t> to(bytes);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kMemcpyRepeats; ++i)
    {
        std::memcpy(to.data(), from.data(), bytes);
        KeepResult(to.data());
        // With the pointer handed out and memory clobbered, the compiler must assume the copy is
        // read; otherwise it could drop the repeated copies.
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kMemcpyRepeats;
}

void ReportAgainstMemcpy(benchmark::State& state, size_t bytes, double seconds)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    const double perExpansion = seconds / double(state.iterations());
    // Above 1 means faster than memcpy: a 2 ms copy against an 8 ms expansion gives 0.25. The copy
    // is timed here, after the benchmark loop, so it adds nothing to the loop's own figures.
    state.counters["vs_memcpy"] = MemcpySeconds(bytes) / perExpansion;
}

void BM_Lzrw3aExpandApart(benchmark::State& state)
{
    const std::vector<uint8_t> source = MakeSource(EBenchData(state.range(0)));
    const std::vector<uint8_t> block = PackCompressed(source);
    std::vector<uint8_t> out(source.size());
    auto codec = std::make_unique<LzrwCodec>();
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        uint32_t length = 0;
        KeepResult(codec->Expand(block.data(), block.size(), out.data(), out.size(), length));
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Checked once, outside the timing; as every iteration overwrites the same buffer, this judges
    // the last expansion.
    if (out != source)
        state.SkipWithError("expansion differs from the source");
    ReportAgainstMemcpy(state, source.size(), seconds);
}

void BM_Lzrw3aExpandInPlace(benchmark::State& state)
{
    const std::vector<uint8_t> source = MakeSource(EBenchData(state.range(0)));
    const std::vector<uint8_t> block = PackCompressed(source);
    // Far enough in that the output never overtakes the stream (random data grows when packed).
    std::vector<uint8_t> buffer(source.size() + block.size());
    // This equals source.size(): with a 4 MiB source and a 1 MiB block the buffer is 5 MiB and the
    // block starts at 4 MiB, just where the expanded bytes end.
    const size_t offset = buffer.size() - block.size();
    auto codec = std::make_unique<LzrwCodec>();
    double seconds = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The block is laid down anew for each expansion, with the library's timer paused and
        // before the local clock starts, so this copy enters neither figure.
        std::memcpy(buffer.data() + offset, block.data(), block.size());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        uint32_t length = 0;
        KeepResult(
            codec->ExpandInPlace(buffer.data() + offset, block.size(), buffer.data(), buffer.size(), length));
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The buffer is longer than the source, so only its first source.size() bytes are compared,
    // not the whole vectors.
    if (std::memcmp(buffer.data(), source.data(), source.size()) != 0)
        state.SkipWithError("expansion differs from the source");
    ReportAgainstMemcpy(state, source.size(), seconds);
}

void BM_MemcpyOfTheOutput(benchmark::State& state)
{
    std::vector<uint8_t> from(kSourceBytes, 1);
    std::vector<uint8_t> to(kSourceBytes);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), to.size());
        KeepResult(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSourceBytes));
}

void DataKinds(benchmark::internal::Benchmark* bench)
{
    bench->ArgName("data")->Arg(EBenchData_Text)->Arg(EBenchData_Zeros)->Arg(EBenchData_Random);
}
}

BENCHMARK(BM_Lzrw3aExpandApart)->Apply(DataKinds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lzrw3aExpandInPlace)->Apply(DataKinds)->Unit(benchmark::kMillisecond);
// Takes no data kind, since the cost of a plain copy does not depend on the contents.
BENCHMARK(BM_MemcpyOfTheOutput)->Unit(benchmark::kMillisecond);
