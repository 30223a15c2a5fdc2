#pragma once

#include "core/files/ChunkResource.h"
#include "core/files/ChunkKinds.h"

#include <cstdint>
#include <vector>

class SpoolableRenderResource;

/// The renderer (service 4) as a receiver of chunk loaders: each loader that maps it gets a fresh
/// default render resource of its own, which takes the model data of the loader's entries and is
/// released with the loader. Without a renderer a loader gets nothing (the receiver is skipped).
class RendererChunkReceiver final : public ChunkResource
{
public:
    RendererChunkReceiver() : ChunkResource(ChunkKind::kModelDataN) {}
    /// Releases the resources of loaders still alive.
    ~RendererChunkReceiver() override;
    RendererChunkReceiver(const RendererChunkReceiver&) = delete;
    RendererChunkReceiver& operator=(const RendererChunkReceiver&) = delete;

    /// A fresh default render resource (its chunk interface), or null without a renderer.
    ChunkInterface* GetChunkInterface() override;
    /// Releases the resource handed to the loader.
    void OnLoaderDestroyed(ChunkInterface*& chunk) override;

    // The receiver itself takes no chunks: its resources do.
    void AttachChunk(const ChunkArchive&, uint32_t) override {}
    void DetachChunk() override {}

    /// Resources handed out and not yet released.
    uint32_t LiveResourceCount() const { return uint32_t(m_resources.size()); }

private:
    std::vector<SpoolableRenderResource*> m_resources;
};
