// Where a frame of the running game goes on OpenGL: the demo game on the SDL window with its GL
// device, the player's car at the start with the city's people, traffic and effects round it after
// a fixed number of world steps; then, at 640 x 480 and at 1024 x 768 (switched through the
// profile's display modes, as the options screen does), the mean wall time of whole frames (the
// renderer's frame: the views' culling and submission, the queue's passes, the present, and a
// finish so that the software rasteriser's work falls inside the frame), and a table per pass of
// the render queue: its draw-list entries, draw calls and vertices, the primitives the pipeline
// made, the samples that passed the depth test and the fragment shader's runs
// (GL_PRIMITIVES_GENERATED, GL_SAMPLES_PASSED, GL_FRAGMENT_SHADER_INVOCATIONS_ARB), the GPU time
// (GL_TIME_ELAPSED) and the wall time from a finish before the pass to a finish after it; and the
// bins of the slowest pass: their entries, materials and vertex buffers. The table's frames are
// measured apart from the plain ones: the finishes around each pass stop the rasteriser working on
// one pass while the next is submitted. Beside the times, the main thread's processor time (the
// game's submission and the driver's work on that thread: vertex shading, binning, state
// validation) and the OpenGL calls the game makes, by kind (program switches, uniform uploads,
// texture and sampler binds, buffer binds, uploads, vertex input set-up, fixed-function state,
// state reads), per frame and per pass.
// Frames alternate between the device's older and newer paths (GlDrawPaths: the plain programs
// for draws whose alpha test keeps every fragment, and fewer repeated sends), one frame each in
// turn, so that a busy machine weighs on each alike: every figure is kept per path, the table is
// printed for the oldest and the newest, and beside it each path's ratio to the oldest per pass.
// Then the game's own frames at 1024 x 768 on the newest path, as a TAMSOL_FRAMES run draws them: the frame loop's
// passes with the world steps between the frames (two a frame at 60 frames a second), the
// application's message pump and the present, with no finish: the mean wall time and processor
// time a rendered frame, set against the plain frame at that size.
// Needs a display: run under xvfb-run.
#include "bench/DemoGameBenchRun.h"
#include "bench/GlCallCounter.h"
#include "bench/ThreadClock.h"
#include "core/app/views/RendererService.h"
#include "game/profile/ProfileRenderer.h"
#include "platform/choice/PlatformChoice.h"
#include "platform/gl/GlGraphicsDevice.h"
#include "render/device/RenderDevice.h"
#include "render/effects/GeometryRecord.h"
#include "render/effects/RenderPacket.h"
#include "render/queue/DrawListEntry.h"
#include "render/queue/RenderPassObserver.h"
#include "render/queue/RenderQueue.h"
#include "tests/support/gl/GlWindowChoice.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr double kFrameSeconds = 1.0 / 60.0;
/// World steps of play before measuring: the city round the start is streamed in and peopled.
constexpr int32_t kSettleSteps = 300;
/// Frames drawn after a change of display mode before any is measured.
constexpr int32_t kWarmFrames = 5;
constexpr int32_t kPlainFrames = 40;
constexpr int32_t kObservedFrames = 20;
/// The game's own frames measured after the plain ones.
constexpr uint32_t kGameFrames = 60;

struct Resolution
{
    uint32_t m_width;
    uint32_t m_height;
};
constexpr std::array<Resolution, 2> kResolutions = {{{640, 480}, {1024, 768}}};
/// The size the game's own frames are measured at: the size the frame rate is asked for.
constexpr Resolution kGameFrameResolution = {1024, 768};

/// The paths frames are drawn with, in turn.
struct PathChoice
{
    const char* m_name;
    GlDrawPaths m_paths;
};
constexpr std::array<PathChoice, 4> kPathChoices = {{
    {"old", GlDrawPaths{false, false}},
    {"plain programs", GlDrawPaths{true, false}},
    {"fewer sends", GlDrawPaths{false, true}},
    {"new", GlDrawPaths{true, true}},
}};
constexpr size_t kPathCount = kPathChoices.size();
constexpr size_t kOldPath = 0;
constexpr size_t kNewPath = kPathCount - 1;

/// Column names of the OpenGL call kinds.
constexpr std::array<const char*, EGlCallKind_Count> kCallKindNames = {
    "programs", "uniforms", "textures", "samplers", "buffers", "uploads", "vertex", "states", "reads"};

/// The processor time of every thread of the process: the main thread's and the rasteriser's.
double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double Seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// One pass of one view over the observed frames.
struct PassTotals
{
    uint64_t m_entries = 0;
    uint64_t m_draws = 0;
    uint64_t m_vertices = 0;
    uint64_t m_stencilWriting = 0; ///< draws with the stencil test on and writes open
    uint64_t m_primitives = 0;
    uint64_t m_samples = 0;
    uint64_t m_shaded = 0;   ///< fragment shader runs (GL_FRAGMENT_SHADER_INVOCATIONS_ARB)
    uint64_t m_gpuNanoseconds = 0;
    double m_wallSeconds = 0.0;
    double m_mainSeconds = 0.0;   ///< the main thread's processor time from the pass's start to its end
    double m_otherSeconds = 0.0;  ///< the other threads' processor time (the rasteriser's) in the pass
    GlCallCounts m_calls{};
    uint32_t m_runs = 0;
};

/// The entries of one bin of one pass over the observed frames.
struct BinTotals
{
    uint64_t m_entries = 0;
    uint64_t m_perEntryPath = 0;
    uint64_t m_primitives = 0;
    uint64_t m_commands = 0;
    /// Materials and vertex buffers told apart within one run of the bin, summed over the runs.
    uint64_t m_materials = 0;
    uint64_t m_vertexBuffers = 0;
};
using PassKey = std::pair<uint32_t, uint32_t>;

/// Adds one run of a pass over its entries to the totals of their bins.
void CountBins(const DrawListEntry* first, const DrawListEntry* last, std::map<uint32_t, BinTotals>& bins)
{
    std::map<uint32_t, std::pair<std::set<const void*>, std::set<PoolHandle>>> distinct;
    for (const DrawListEntry* entry = first; entry < last; ++entry)
    {
        const uint32_t binIndex = GetSortKeyBin(entry->m_key);
        BinTotals& bin = bins[binIndex];
        ++bin.m_entries;
        if (entry->IsCommand())
            ++bin.m_commands;
        if (entry->m_material != nullptr)
        {
            ++bin.m_perEntryPath;
            distinct[binIndex].first.insert(entry->m_material);
        }
        if (const GeometryRecord* const geometry = entry->GetGeometry())
        {
            bin.m_primitives += geometry->m_primitiveCount;
            const PoolHandle buffer = geometry->m_vertexBuffer;
            distinct[binIndex].second.insert(buffer);
        }
    }
    for (const auto& [binIndex, sets] : distinct)
    {
        bins[binIndex].m_materials += sets.first.size();
        bins[binIndex].m_vertexBuffers += sets.second.size();
    }
}

/// Times and counts every pass of the render queue with OpenGL queries, finishing the GL work
/// before and after each so that the wall time belongs to the pass.
class GlPassObserver final : public RenderPassObserver
{
public:
    explicit GlPassObserver(const GlDrawContext& draws)
        : m_draws(draws), m_countsShading(epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query"))
    {
        m_totals.resize(kPathCount);
        glGenQueries(GLsizei(m_queries.size()), m_queries.data());
    }
    ~GlPassObserver() override { glDeleteQueries(GLsizei(m_queries.size()), m_queries.data()); }
    GlPassObserver(const GlPassObserver&) = delete;
    GlPassObserver& operator=(const GlPassObserver&) = delete;

    void BeginPass(uint32_t viewIndex, ERenderPassStage stage, const DrawListEntry* first,
                   const DrawListEntry* last) override
    {
        glFinish();
        PassTotals& totals = m_totals[m_path][{viewIndex, stage}];
        totals.m_entries += uint64_t(last - first);
        if (m_path == kNewPath)
            CountBins(first, last, m_bins[{viewIndex, stage}]);
        totals.m_draws -= m_draws.GetDrawCounts().m_draws;
        totals.m_vertices -= m_draws.GetDrawCounts().m_vertices;
        totals.m_stencilWriting -= m_draws.GetDrawCounts().m_stencilWriting;
        m_callsAtStart = GlCallCounter::Get();
        glBeginQuery(GL_TIME_ELAPSED, m_queries[0]);
        glBeginQuery(GL_SAMPLES_PASSED, m_queries[1]);
        glBeginQuery(GL_PRIMITIVES_GENERATED, m_queries[2]);
        if (m_countsShading)
            glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, m_queries[3]);
        m_start = Seconds();
        m_mainStart = ThreadSeconds();
        m_processStart = ProcessSeconds();
    }

    void EndPass(uint32_t viewIndex, ERenderPassStage stage) override
    {
        const double mainEnd = ThreadSeconds();
        const GlCallCounts calls = GlCallCounter::Get() - m_callsAtStart;
        if (m_countsShading)
            glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
        glEndQuery(GL_PRIMITIVES_GENERATED);
        glEndQuery(GL_SAMPLES_PASSED);
        glEndQuery(GL_TIME_ELAPSED);
        glFinish();
        PassTotals& totals = m_totals[m_path][{viewIndex, stage}];
        totals.m_mainSeconds += mainEnd - m_mainStart;
        totals.m_otherSeconds += (ProcessSeconds() - m_processStart) - (ThreadSeconds() - m_mainStart);
        for (uint32_t kind = 0; kind < EGlCallKind_Count; ++kind)
            totals.m_calls[kind] += calls[kind];
        totals.m_wallSeconds += Seconds() - m_start;
        totals.m_draws += m_draws.GetDrawCounts().m_draws;
        totals.m_vertices += m_draws.GetDrawCounts().m_vertices;
        totals.m_stencilWriting += m_draws.GetDrawCounts().m_stencilWriting;
        GLuint64 value = 0;
        glGetQueryObjectui64v(m_queries[0], GL_QUERY_RESULT, &value);
        totals.m_gpuNanoseconds += value;
        glGetQueryObjectui64v(m_queries[1], GL_QUERY_RESULT, &value);
        totals.m_samples += value;
        glGetQueryObjectui64v(m_queries[2], GL_QUERY_RESULT, &value);
        totals.m_primitives += value;
        if (m_countsShading)
        {
            glGetQueryObjectui64v(m_queries[3], GL_QUERY_RESULT, &value);
            totals.m_shaded += value;
        }
        ++totals.m_runs;
    }

    /// The path the frames drawn next count for.
    void SetPath(size_t path) { m_path = path; }
    const std::map<PassKey, PassTotals>& GetTotals(size_t path) const { return m_totals[path]; }
    const std::map<PassKey, std::map<uint32_t, BinTotals>>& GetBins() const { return m_bins; }

private:
    const GlDrawContext& m_draws;
    const bool m_countsShading;
    std::array<GLuint, 4> m_queries{};
    size_t m_path = kNewPath;
    std::vector<std::map<PassKey, PassTotals>> m_totals; ///< per path
    std::map<PassKey, std::map<uint32_t, BinTotals>> m_bins;
    double m_start = 0.0;
    double m_mainStart = 0.0;
    double m_processStart = 0.0;
    GlCallCounts m_callsAtStart{};
};

/// What one resolution measured on one path.
struct PathFigures
{
    double m_plainFrameMs = 0.0;
    double m_plainMainMs = 0.0;   ///< the main thread's processor time a plain frame
    double m_plainProcessMs = 0.0;   ///< every thread's processor time a plain frame
    GlCallCounts m_frameCalls{};  ///< OpenGL calls a plain frame
    double m_observedFrameMs = 0.0;
    GlDrawCounts m_frameDraws{};
    std::map<PassKey, PassTotals> m_passes;
};

/// What one resolution measured.
struct ResolutionFigures
{
    Resolution m_resolution{};
    std::array<PathFigures, kPathCount> m_paths;
    std::map<PassKey, std::map<uint32_t, BinTotals>> m_bins; ///< of the newest path's frames
};

/// The index of a mode of that size in the adapter's list; false when the device offers none.
bool FindModeIndex(const Resolution& resolution, uint32_t& modeIndex)
{
    const std::vector<std::vector<AdapterMode>> adapters = ListAdapterModes();
    if (adapters.empty())
        return false;
    for (const AdapterMode& mode : adapters.front())
    {
        if (mode.m_width == resolution.m_width && mode.m_height == resolution.m_height)
        {
            modeIndex = mode.m_index;
            return true;
        }
    }
    return false;
}

/// Draws at the given size from the next frame on: through the profile's display modes when the
/// display offers one of that size, as the options screen sets it; otherwise (Xvfb offers only its
/// screen's size) the views take the size from the renderer and the device's back buffer is reset
/// to it directly, the window staying as it is.
void UseResolution(const Resolution& resolution, uint32_t fallbackIndex)
{
    uint32_t modeIndex = 0;
    if (FindModeIndex(resolution, modeIndex))
    {
        SetRendererDisplayMode(resolution.m_width, resolution.m_height, modeIndex);
        return;
    }
    SetRendererDisplayMode(resolution.m_width, resolution.m_height, fallbackIndex);
    (void)GetRenderDevice().SetDisplayMode(resolution.m_width, resolution.m_height,
                                           DisplayMode{resolution.m_width, resolution.m_height, 60, EFormat_X8R8G8B8});
}

GlDrawCounts Difference(const GlDrawCounts& after, const GlDrawCounts& before)
{
    return GlDrawCounts{after.m_draws - before.m_draws, after.m_vertices - before.m_vertices};
}

/// Frames drawn on each path in turn: `frames` a path, each frame finished.
void DrawAlternatingFrames(RendererService& renderer, GlDrawContext& draws, int32_t frames, GlPassObserver* observer,
                           ResolutionFigures& figures)
{
    std::array<double, kPathCount> wall{};
    std::array<double, kPathCount> main{};
    std::array<double, kPathCount> process{};
    std::array<GlCallCounts, kPathCount> calls{};
    std::array<GlDrawCounts, kPathCount> drawn{};
    for (int32_t frame = 0; frame < frames * int32_t(kPathCount); ++frame)
    {
        const size_t path = size_t(frame) % kPathCount;
        draws.SetPaths(kPathChoices[path].m_paths);
        if (observer != nullptr)
            observer->SetPath(path);
        glFinish();
        const GlDrawCounts drawsBefore = draws.GetDrawCounts();
        const GlCallCounts callsBefore = GlCallCounter::Get();
        const double start = Seconds();
        const double mainStart = ThreadSeconds();
        const double processStart = ProcessSeconds();
        renderer.RenderFrame();
        glFinish();
        wall[path] += Seconds() - start;
        main[path] += ThreadSeconds() - mainStart;
        process[path] += ProcessSeconds() - processStart;
        const GlCallCounts frameCalls = GlCallCounter::Get() - callsBefore;
        for (uint32_t kind = 0; kind < EGlCallKind_Count; ++kind)
            calls[path][kind] += frameCalls[kind];
        const GlDrawCounts frameDraws = Difference(draws.GetDrawCounts(), drawsBefore);
        drawn[path].m_draws += frameDraws.m_draws;
        drawn[path].m_vertices += frameDraws.m_vertices;
    }
    draws.SetPaths(kPathChoices[kNewPath].m_paths);
    for (size_t path = 0; path < kPathCount; ++path)
    {
        PathFigures& onPath = figures.m_paths[path];
        if (observer != nullptr)
        {
            onPath.m_observedFrameMs = wall[path] / frames * 1000.0;
            onPath.m_passes = observer->GetTotals(path);
            continue;
        }
        onPath.m_plainFrameMs = wall[path] / frames * 1000.0;
        onPath.m_plainMainMs = main[path] / frames * 1000.0;
        onPath.m_plainProcessMs = process[path] / frames * 1000.0;
        for (uint32_t kind = 0; kind < EGlCallKind_Count; ++kind)
            onPath.m_frameCalls[kind] = calls[path][kind] / uint64_t(frames);
        onPath.m_frameDraws =
            GlDrawCounts{drawn[path].m_draws / uint64_t(frames), drawn[path].m_vertices / uint64_t(frames)};
    }
}

void MeasureResolution(RendererService& renderer, GlDrawContext& draws, ResolutionFigures& figures)
{
    for (int32_t frame = 0; frame < kWarmFrames; ++frame)
        renderer.RenderFrame();
    DrawAlternatingFrames(renderer, draws, kPlainFrames, nullptr, figures);
    GlPassObserver observer(draws);
    RenderQueue::Instance().SetPassObserver(&observer);
    DrawAlternatingFrames(renderer, draws, kObservedFrames, &observer, figures);
    RenderQueue::Instance().SetPassObserver(nullptr);
    figures.m_bins = observer.GetBins();
}

/// The game's own frames: whole passes of the frame loop, measured from one game tick to another.
struct GameFrameFigures
{
    uint32_t m_frames = 0;
    int32_t m_worldSteps = 0;
    double m_frameMs = 0.0;
    double m_mainMs = 0.0;
    double m_processMs = 0.0;
};

/// Follows the game's own frames from tick to tick until kGameFrames have been rendered.
class GameFrameClock
{
public:
    /// Called at each game tick; true once the frames are measured.
    bool Tick(const RendererService& renderer, const SessionController& session)
    {
        const uint32_t frame = renderer.GetFrameCounter();
        if (!m_warming)
        {
            m_warming = true;
            m_warmFrom = frame;
        }
        if (!m_started && frame - m_warmFrom < uint32_t(kWarmFrames))
            return false;
        if (!m_started)
        {
            m_started = true;
            m_firstFrame = frame;
            m_firstSteps = session.GetWorldSteps();
            m_start = Seconds();
            m_mainStart = ThreadSeconds();
            m_processStart = ProcessSeconds();
            return false;
        }
        const uint32_t frames = frame - m_firstFrame;
        if (frames < kGameFrames)
            return false;
        m_figures.m_frames = frames;
        m_figures.m_worldSteps = session.GetWorldSteps() - m_firstSteps;
        m_figures.m_frameMs = (Seconds() - m_start) / frames * 1000.0;
        m_figures.m_mainMs = (ThreadSeconds() - m_mainStart) / frames * 1000.0;
        m_figures.m_processMs = (ProcessSeconds() - m_processStart) / frames * 1000.0;
        return true;
    }
    const GameFrameFigures& GetFigures() const { return m_figures; }

private:
    bool m_warming = false;
    bool m_started = false;
    uint32_t m_warmFrom = 0;
    uint32_t m_firstFrame = 0;
    int32_t m_firstSteps = 0;
    double m_start = 0.0;
    double m_mainStart = 0.0;
    double m_processStart = 0.0;
    GameFrameFigures m_figures;
};

void PrintGameFrames(const GameFrameFigures& game, const ResolutionFigures* plain)
{
    std::printf("\nthe game's own frames at %u x %u: %.2f ms a frame (%.1f a second) over %u frames, %.2f world steps "
                "a frame; processor time a frame: %.2f ms on the main thread, %.2f ms on the others\n",
                kGameFrameResolution.m_width, kGameFrameResolution.m_height, game.m_frameMs, 1000.0 / game.m_frameMs,
                game.m_frames, double(game.m_worldSteps) / double(game.m_frames), game.m_mainMs,
                game.m_processMs - game.m_mainMs);
    if (plain != nullptr)
    {
        const PathFigures& newest = plain->m_paths[kNewPath];
        std::printf("against the plain frame on the same path: %+.2f ms a frame, %+.2f ms on the main thread (the "
                    "world steps, the pump, no finish), %+.2f ms on the others\n",
                    game.m_frameMs - newest.m_plainFrameMs, game.m_mainMs - newest.m_plainMainMs,
                    (game.m_processMs - game.m_mainMs) - (newest.m_plainProcessMs - newest.m_plainMainMs));
    }
    std::fflush(stdout);
}

void PrintTable(const ResolutionFigures& resolution, size_t path)
{
    const PathFigures& figures = resolution.m_paths[path];
    const double pixels = double(resolution.m_resolution.m_width) * double(resolution.m_resolution.m_height);
    std::printf("\n%u x %u, %s path: %.2f ms a frame (%.1f a second), %llu draws and %llu vertices a frame; with the "
                "passes measured apart %.2f ms\n",
                resolution.m_resolution.m_width, resolution.m_resolution.m_height, kPathChoices[path].m_name,
                figures.m_plainFrameMs, 1000.0 / figures.m_plainFrameMs,
                static_cast<unsigned long long>(figures.m_frameDraws.m_draws),
                static_cast<unsigned long long>(figures.m_frameDraws.m_vertices), figures.m_observedFrameMs);
    std::printf("processor time a frame: %.2f ms on the main thread, %.2f ms on the others (the rasteriser's); "
                "OpenGL calls a frame:",
                figures.m_plainMainMs, figures.m_plainProcessMs - figures.m_plainMainMs);
    for (uint32_t kind = 0; kind < EGlCallKind_Count; ++kind)
        std::printf(" %s %llu", kCallKindNames[kind], static_cast<unsigned long long>(figures.m_frameCalls[kind]));
    std::printf("\n");
    std::printf("%-4s %-17s %8s %7s %9s %9s %8s %8s %9s %9s %9s %9s %6s\n", "view", "pass", "entries", "draws",
                "vertices", "prims", "covered", "shaded", "gpu ms", "main ms", "raster ms", "wall ms", "share");
    double passesMs = 0.0;
    for (const auto& [key, totals] : figures.m_passes)
    {
        const double frames = double(kObservedFrames);
        const double wallMs = totals.m_wallSeconds / frames * 1000.0;
        passesMs += wallMs;
        std::printf("%-4u %-17s %8.0f %7.0f %9.0f %9.0f %7.2fx %7.2fx %9.2f %9.2f %9.2f %9.2f %5.1f%%\n", key.first,
                    RenderPassStageName(ERenderPassStage(key.second)), double(totals.m_entries) / frames,
                    double(totals.m_draws) / frames, double(totals.m_vertices) / frames,
                    double(totals.m_primitives) / frames, double(totals.m_samples) / frames / pixels,
                    double(totals.m_shaded) / frames / pixels, double(totals.m_gpuNanoseconds) / frames / 1.0e6,
                    totals.m_mainSeconds / frames * 1000.0, totals.m_otherSeconds / frames * 1000.0, wallMs,
                    100.0 * wallMs / figures.m_observedFrameMs);
    }
    const double outsideMs = figures.m_observedFrameMs - passesMs;
    std::printf("%-4s %-17s %8s %7s %9s %9s %8s %8s %9s %9s %9s %9.2f %5.1f%%\n", "-", "outside passes", "", "", "", "",
                "", "", "", "", "", outsideMs, 100.0 * outsideMs / figures.m_observedFrameMs);
    // The OpenGL calls of each pass that draws.
    std::printf("%-4s %-17s", "view", "calls a pass");
    for (uint32_t kind = 0; kind < EGlCallKind_Count; ++kind)
        std::printf(" %8s", kCallKindNames[kind]);
    std::printf("\n");
    for (const auto& [key, totals] : figures.m_passes)
    {
        if (totals.m_draws == 0)
            continue;
        std::printf("%-4u %-17s", key.first, RenderPassStageName(ERenderPassStage(key.second)));
        for (uint32_t kind = 0; kind < EGlCallKind_Count; ++kind)
            std::printf(" %8.0f", double(totals.m_calls[kind]) / double(kObservedFrames));
        std::printf("\n");
    }
    // The bins of the pass that took longest: where its entries come from.
    const auto slowest = std::max_element(figures.m_passes.begin(), figures.m_passes.end(), [](const auto& a, const auto& b) {
        return a.second.m_wallSeconds < b.second.m_wallSeconds;
    });
    if (path == kNewPath && slowest != figures.m_passes.end() && resolution.m_bins.count(slowest->first) != 0)
    {
        std::printf("  bins of view %u %s:", slowest->first.first,
                    RenderPassStageName(ERenderPassStage(slowest->first.second)));
        for (const auto& [bin, totals] : resolution.m_bins.at(slowest->first))
        {
            std::printf("\n    bin %2u: %5.0f entries (%5.0f per-entry, %.0f commands), %6.0f prims, %5.0f materials, "
                        "%5.0f vertex buffers",
                        bin, double(totals.m_entries) / kObservedFrames,
                        double(totals.m_perEntryPath) / kObservedFrames, double(totals.m_commands) / kObservedFrames,
                        double(totals.m_primitives) / kObservedFrames, double(totals.m_materials) / kObservedFrames,
                        double(totals.m_vertexBuffers) / kObservedFrames);
        }
        std::printf("\n");
    }
    std::printf("(per frame; \"covered\": samples that passed the depth test over the screen's pixels; \"shaded\": "
                "fragment shader runs over them, 0 without pipeline statistics; \"main ms\": the main thread's "
                "processor time in the pass; \"raster ms\": the other threads' (the rasteriser's) processor time in it; "
                "\"outside passes\": culling, submission, clears, post-process targets and the present)\n");
    std::fflush(stdout);
}

/// Each path against the oldest, drawn in alternate frames: whole frames, then each pass that
/// draws (wall time, the main thread's time and the rasteriser's, each as path / oldest).
void PrintPathRatios(const ResolutionFigures& resolution)
{
    const PathFigures& old = resolution.m_paths[kOldPath];
    const auto ratio = [](double value, double base) { return base > 0.0 ? value / base : 0.0; };
    std::printf("\n%u x %u, each path against the old one (frames alternating, %d a path; path / old):\n",
                resolution.m_resolution.m_width, resolution.m_resolution.m_height, kPlainFrames);
    for (size_t path = 0; path < kPathCount; ++path)
    {
        const PathFigures& figures = resolution.m_paths[path];
        std::printf("  %-15s %.2f ms a frame (%.1f a second) x%.3f; main thread %.2f ms x%.3f; others %.2f ms x%.3f\n",
                    kPathChoices[path].m_name, figures.m_plainFrameMs, 1000.0 / figures.m_plainFrameMs,
                    ratio(figures.m_plainFrameMs, old.m_plainFrameMs), figures.m_plainMainMs,
                    ratio(figures.m_plainMainMs, old.m_plainMainMs), figures.m_plainProcessMs - figures.m_plainMainMs,
                    ratio(figures.m_plainProcessMs - figures.m_plainMainMs, old.m_plainProcessMs - old.m_plainMainMs));
    }
    std::printf("%-4s %-17s %-15s %9s %7s %9s %7s %9s %7s %8s %9s %8s\n", "view", "pass", "path", "wall ms", "ratio",
                "main ms", "ratio", "raster ms", "ratio", "shaded", "us a draw", "stencil");
    const double pixels = double(resolution.m_resolution.m_width) * double(resolution.m_resolution.m_height);
    const double frames = double(kObservedFrames);
    for (const auto& [key, oldTotals] : old.m_passes)
    {
        if (oldTotals.m_draws == 0)
            continue;
        for (size_t path = 0; path < kPathCount; ++path)
        {
            const auto found = resolution.m_paths[path].m_passes.find(key);
            if (found == resolution.m_paths[path].m_passes.end())
                continue;
            const PassTotals& totals = found->second;
            std::printf("%-4u %-17s %-15s %9.2f %6.3fx %9.2f %6.3fx %9.2f %6.3fx %7.2fx %9.2f %8.0f\n", key.first,
                        RenderPassStageName(ERenderPassStage(key.second)), kPathChoices[path].m_name,
                        totals.m_wallSeconds / frames * 1000.0, ratio(totals.m_wallSeconds, oldTotals.m_wallSeconds),
                        totals.m_mainSeconds / frames * 1000.0, ratio(totals.m_mainSeconds, oldTotals.m_mainSeconds),
                        totals.m_otherSeconds / frames * 1000.0, ratio(totals.m_otherSeconds, oldTotals.m_otherSeconds),
                        double(totals.m_shaded) / frames / pixels,
                        totals.m_draws > 0 ? totals.m_mainSeconds * 1.0e6 / double(totals.m_draws) : 0.0,
                        double(totals.m_stencilWriting) / frames);
        }
    }
    std::printf("(\"us a draw\": the main thread's time in the pass over its draw calls; \"stencil\": draws a frame "
                "sent with the stencil test on and its writes open)\n");
    std::fflush(stdout);
}

void BM_GlFrameAtTheStart(benchmark::State& state)
{
    std::vector<ResolutionFigures> measured;
    bool reached = false;
    bool plainMeasured = false;
    GameFrameClock gameFrames;
    PlatformParts parts = FrameClockedParts(MakeChosenParts(GlWindowChoice()), kFrameSeconds);
    const auto measure = [&](benchmark::State& s, SessionController& session) {
        if (session.GetWorldSteps() < kSettleSteps)
            return false;
        reached = true;
        auto* const renderer = GetService<RendererService>(EService_RendererService);
        auto* const device = dynamic_cast<GlGraphicsDevice*>(GetRenderDevice().GetDevice());
        if (renderer == nullptr || device == nullptr)
        {
            s.SkipWithError("no renderer on an OpenGL device");
            return true;
        }
        if (plainMeasured)
            return gameFrames.Tick(*renderer, session);
        const GlCallCounter counter;
        for (auto _ : s)
        {
            measured.clear();
            for (const Resolution& resolution : kResolutions)
            {
                // Indices past any adapter's list, one per size, for sizes the display does not offer.
                UseResolution(resolution, 0x10000u + uint32_t(measured.size()));
                ResolutionFigures& figures = measured.emplace_back();
                figures.m_resolution = resolution;
                MeasureResolution(*renderer, device->GetGlDrawContext(), figures);
            }
        }
        // The game's own frames follow at the asked size, from the next tick on.
        UseResolution(kGameFrameResolution, 0x10000u + uint32_t(measured.size()));
        plainMeasured = true;
        return false;
    };
    DemoGameBench::Measuring& run = DemoGameBench::Current();
    run = DemoGameBench::Measuring{&state, measure, false};
    if (!RunDemoGameForBench(state, kFrameSeconds, &CreateOnHeap<DemoGameBench::MeasuringCountdown, CountdownTimer>,
                             kRunForcedStart, &parts))
        return;
    if (!reached)
    {
        state.SkipWithError("play was not reached");
        return;
    }
    const ResolutionFigures* plainAtGameSize = nullptr;
    for (const ResolutionFigures& figures : measured)
    {
        if (figures.m_resolution.m_width == kGameFrameResolution.m_width &&
            figures.m_resolution.m_height == kGameFrameResolution.m_height)
            plainAtGameSize = &figures;
        PrintTable(figures, kOldPath);
        PrintTable(figures, kNewPath);
        PrintPathRatios(figures);
        const std::string size = std::to_string(figures.m_resolution.m_width);
        state.counters["frame_ms_old_" + size] = figures.m_paths[kOldPath].m_plainFrameMs;
        state.counters["frame_ms_" + size] = figures.m_paths[kNewPath].m_plainFrameMs;
        state.counters["draws_" + size] = double(figures.m_paths[kNewPath].m_frameDraws.m_draws);
    }
    if (gameFrames.GetFigures().m_frames == 0)
    {
        state.SkipWithError("the game's own frames were not measured");
        return;
    }
    PrintGameFrames(gameFrames.GetFigures(), plainAtGameSize);
    state.counters["game_frame_ms_1024"] = gameFrames.GetFigures().m_frameMs;
}
BENCHMARK(BM_GlFrameAtTheStart)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace
