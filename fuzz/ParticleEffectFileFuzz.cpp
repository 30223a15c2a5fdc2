// Fuzz target: bytes as the "PTDT" entry of the particle effect file, attached to the library. The
// definitions that load respect the limits (50, 10 emitters, 10 keys, 4450 particles); every one
// is started by its kind, stepped for a while with moves and stops, and drawn; at the end every
// instance, emitter and particle slot is back in the pool.
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/registry/ServiceTable.h"
#include "effects/particles/ParticleEffectFileLibrary.h"
#include "effects/particles/ParticlePool.h"
#include "effects/particles/ParticleRenderResource.h"
#include "fuzz/FuzzCheck.h"
#include "render/core/RenderView.h"

#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    std::vector<uint8_t> image;
    {
        ChunkArchiveWriter writer(EChunkLayout_Image);
        std::string error;
        if (!writer.AddEntry(ParticleEffectFileLibrary::kTag, 0, data, uint32_t(size), "ParticleEffects") ||
            !writer.Write(image, error))
            return 0;
    }
    auto library = std::make_unique<ParticleEffectFileLibrary>();
    ParticleRenderResource resource(nullptr);
    library->CreateParticlePool(&resource);
    {
        ChunkArchive archive;
        Check(archive.AttachImage(image.data(), image.size()));
        library->AttachChunk(archive, 0);
    }
    image.clear();
    Check(library->GetDefinitionCount() <= kMostDefinitions);

    std::vector<ParticleEffectHandle> handles;
    for (uint32_t i = 0; i < library->GetDefinitionCount(); ++i)
    {
        const ParticleEffectDefinition& definition = library->GetDefinition(i);
        Check(definition.GetEmitterCount() <= kMostEmitters);
        Check(definition.GetParticleBudget() <= ParticleEffectFile::kMostBudget);
        Matrix44 at = Matrix44::Identity();
        at.m_rows[3] = {float(i), 0.0f, -10.0f, 1.0f};
        handles.push_back(definition.IsLooping() ? library->StartLoopingEffect(definition.GetId(), at)
                                                 : library->StartOneShotEffect(definition.GetId(), at));
    }
    RenderView view(RenderView::kTypeMain);
    for (int step = 0; step < 240; ++step)
    {
        library->Update();
        if (step == 60)
            for (ParticleEffectHandle& handle : handles)
                library->SetEffectTransform(handle, Matrix44::Identity());
        if (step == 120)
            for (ParticleEffectHandle& handle : handles)
                library->StopEffect(handle);
        library->Draw(Matrix44::Identity(), view);
    }
    library->DetachChunk();
    ParticlePool* const pool = GetService<ParticlePool>(EWorldService_ParticlePool);
    Check(pool != nullptr && pool->CountFreeInstances() == ParticlePool::kInstanceCount &&
          pool->CountFreeEmitters() == ParticlePool::kEmitterCount &&
          pool->GetFreeParticleCapacity() == ParticlePool::kSlotCount);
    return 0;
}
