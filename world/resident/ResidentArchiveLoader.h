#pragma once

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "core/time/Job.h"
#include "world/chunks/RendererChunkReceiver.h"

#include <cstdint>
#include <memory>

class ChunkArchive;
class ChunkLoader;

/// Loads one archive's entry 0 for the renderer when made, and keeps it until destroyed: the white
/// overlay texture (service 167, "OVERLAYS\WHITE.GFX") and the renderer's effects (service 168,
/// "SFX\RENDERER.PMU"). A missing archive leaves it without a loader; its job is never queued.
class ResidentArchiveLoader : public Job
{
public:
    /// `argument` files the entry's textures under that texture group (0: the loader's default).
    explicit ResidentArchiveLoader(const char* path, uint32_t argument = 0);
    /// Renders in immediate-unload mode, takes the chunks back and waits for them, then deletes
    /// the loader and the archive.
    ~ResidentArchiveLoader() override;
    ResidentArchiveLoader(const ResidentArchiveLoader&) = delete;
    ResidentArchiveLoader& operator=(const ResidentArchiveLoader&) = delete;

    /// The job: true once the entry has been read and its chunks handed over.
    bool Poll() override;

    bool HasLoader() const { return m_loader != nullptr; }
    bool IsLoaded() const { return m_loaded; }

private:
    RendererChunkReceiver m_renderer;
    std::unique_ptr<ChunkArchive> m_archive;
    ChunkLoader* m_loader = nullptr;
    bool m_loaded = false;
};

class WhiteTextureLoader final : public ResidentArchiveLoader
{
public:
    static constexpr const char* kPath = "OVERLAYS\\WHITE.GFX";
    WhiteTextureLoader() : ResidentArchiveLoader(kPath) {}
};

class RendererSfxLoader final : public ResidentArchiveLoader
{
public:
    static constexpr const char* kPath = "SFX\\RENDERER.PMU";
    RendererSfxLoader() : ResidentArchiveLoader(kPath) {}
};

TAMSOL_SERVICE_TYPE_OF_SLOTS(ResidentArchiveLoader, EService_WhiteTextureLoader, EService_RendererSfxLoader);
