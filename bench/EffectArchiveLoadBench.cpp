// Loading the demo effect archive on the OpenGL device as the renderer's start does: every "GPUS"
// entry made into an effect (its first valid technique found and set, its parameters read), then
// the technique of the shader level chosen on each; and the same followed by a pass of every
// effect, which links every distinct program the archive holds. Each repeat makes a fresh window and device, so
// no program is left from the one before; Mesa's own shader cache is as the environment leaves it
// (MESA_SHADER_CACHE_DIR names an empty folder for a cold run). Reported: program links, distinct
// programs, effects made, and the growth of the heap and of the resident size's peak over the load.
// Needs a display: run under xvfb-run.

#include "core/files/ChunkArchive.h"
#include "platform/gl/GlGraphicsDevice.h"
#include "platform/gl/GlGraphicsSystem.h"
#include "platform/sdl/SdlWindowSystem.h"
#include "render/effects/Effect.h"
#include "render/effects/EffectArchive.h"
#include "tools/content/EffectArchivePacker.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr const char* kClassName = "TamsolEffectLoadBench";
constexpr int kWindowEdge = 64;
/// The shader level the options apply at start (any level above 2 tries "t_30" first).
constexpr uint32_t kStartShaderLevel = 3;

/// The archive as the content builder packs it for the demo tree.
const std::vector<uint8_t>& DemoArchive(std::string& error)
{
    static std::vector<uint8_t> bytes;
    if (bytes.empty())
    {
        EffectArchivePacker packer;
        if (!packer.Pack(std::filesystem::path(TAMSOL_DATA_SRC_DIR) / EffectArchivePacker::kSourceFolder, bytes, error))
            bytes.clear();
    }
    return bytes;
}

/// The process's heap in use (mallinfo2: small blocks and mapped ones).
double HeapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

/// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
double StatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::stod(line.substr(length + 1)) * 1024.0;
    return 0.0;
}

/// Starts the resident size's peak afresh at the present size.
void ResetResidentPeak()
{
    if (FILE* file = std::fopen("/proc/self/clear_refs", "w"))
    {
        std::fputs("5", file);
        std::fclose(file);
    }
}

/// Every effect entry of the archive made on the device, then the start's shader level chosen on
/// each; answers how many were made.
uint32_t LoadEffects(const ChunkArchive& archive, GraphicsResourceFactory& factory,
                     std::vector<std::unique_ptr<Effect>>& out)
{
    for (uint32_t index = 0; index < archive.EntryCount(); ++index)
    {
        const uint8_t* const data = archive.EntryData(index);
        EffectArchiveEntry entry;
        if (archive.EntryTag(index) != EffectArchiveFormat::kTag || data == nullptr ||
            EffectArchiveFormat::ParseEntry(archive.EntryVersion(index), data, archive.EntrySize(index), entry) !=
                EEffectEntryResult_Ok)
            continue;
        auto effect = std::make_unique<Effect>(entry.m_key);
        if (effect->CreateFromCompiled(factory, entry.m_code, entry.m_codeBytes))
            out.push_back(std::move(effect));
        else
            effect->Release();
    }
    for (const std::unique_ptr<Effect>& effect : out)
        effect->SelectTechnique(kStartShaderLevel);
    return uint32_t(out.size());
}

/// Begins and ends a pass of every effect's chosen technique, as a frame that draws with all of
/// them would: every distinct program is linked once.
void BeginEveryEffect(std::vector<std::unique_ptr<Effect>>& effects)
{
    for (const std::unique_ptr<Effect>& effect : effects)
    {
        DeviceEffect* const device = effect->GetDeviceEffect();
        uint32_t passes = 0;
        if (device == nullptr || device->Begin(0, passes) != kDeviceOk)
            continue;
        if (device->BeginPass(0) == kDeviceOk)
            device->EndPass();
        device->End();
    }
}

/// state.range(0): 0 loads only; 1 also begins a pass of every effect.
void BM_LoadDemoEffectArchive(benchmark::State& state)
{
    const bool beginEvery = state.range(0) != 0;
    std::string error;
    const std::vector<uint8_t>& bytes = DemoArchive(error);
    if (bytes.empty())
    {
        state.SkipWithError(("the demo effects do not pack: " + error).c_str());
        return;
    }
    SdlWindowSystem windows;
    if (!windows.RegisterWindowClass(kClassName, 0, nullptr))
    {
        state.SkipWithError("no video: run under Xvfb");
        return;
    }
    double links = 0, programs = 0, effects = 0, heap = 0, peak = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        WindowHandle window = windows.CreateMainWindow(kClassName, kClassName, kWindowEdge, kWindowEdge);
        GlGraphicsSystem system;
        PresentParameters parameters;
        parameters.m_backBufferWidth = kWindowEdge;
        parameters.m_backBufferHeight = kWindowEdge;
        parameters.m_backBufferFormat = EFormat_A8R8G8B8;
        parameters.m_windowed = true;
        parameters.m_enableAutoDepthStencil = true;
        parameters.m_autoDepthStencilFormat = EFormat_D24S8;
        GraphicsDevice* device = nullptr;
        if (window == nullptr ||
            system.CreateDevice(0, window, ECreateFlags_HardwareVertexProcessing, parameters, device) != kDeviceOk)
        {
            state.SkipWithError("the OpenGL device could not be made");
            if (window != nullptr)
                windows.DestroyMainWindow(window);
            break;
        }
        ChunkArchive archive;
        if (!archive.AttachImage(bytes.data(), bytes.size()) || archive.EntryCount() == 0)
        {
            state.SkipWithError("the packed archive does not open");
            device->Release();
            windows.DestroyMainWindow(window);
            break;
        }
        std::vector<std::unique_ptr<Effect>> loaded;
        loaded.reserve(1024);
        const double heapBefore = HeapBytes();
        ResetResidentPeak();
        const double residentBefore = StatusBytes("VmRSS");
        state.ResumeTiming();

        effects = LoadEffects(archive, device->GetResourceFactory(), loaded);
        if (beginEvery)
            BeginEveryEffect(loaded);

        state.PauseTiming();
        heap = HeapBytes() - heapBefore;
        peak = StatusBytes("VmHWM") - residentBefore;
        const GlProgramCache& cache = static_cast<GlGraphicsDevice*>(device)->GetProgramCache();
        links = cache.GetLinkCount();
        programs = cache.GetProgramCount();
        for (std::unique_ptr<Effect>& effect : loaded)
            effect->Release();
        loaded.clear();
        archive.Close();
        device->Release();
        windows.DestroyMainWindow(window);
        state.ResumeTiming();
    }
    windows.UnregisterWindowClass(kClassName);
    state.counters["links"] = links;
    state.counters["programs"] = programs;
    state.counters["effects"] = effects;
    state.counters["heap_growth_MB"] = heap / (1024.0 * 1024.0);
    state.counters["resident_peak_growth_MB"] = peak / (1024.0 * 1024.0);
}
BENCHMARK(BM_LoadDemoEffectArchive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
