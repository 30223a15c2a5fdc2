/*
 * Gives each chunk loader a render resource of its own and keeps a list of those handed out. A
 * resource leaves the list when its loader is destroyed, or is released with the receiver.
 */
#include "world/chunks/RendererChunkReceiver.h"

#include "render/resources/SpoolableRenderResource.h"
#include "render/services/RendererServiceFacade.h"

#include <algorithm>

RendererChunkReceiver::~RendererChunkReceiver()
{
    RendererServiceFacade* const renderer = GetRendererServiceFacade();
    for (SpoolableRenderResource* resource : m_resources)
    {
        if (renderer != nullptr)
            renderer->ReleaseRenderResource(resource);
    }
}

ChunkInterface* RendererChunkReceiver::GetChunkInterface()
{
    RendererServiceFacade* const renderer = GetRendererServiceFacade();
    if (renderer == nullptr)
        return nullptr;
    SpoolableRenderResource* resource = nullptr;
    renderer->CreateDefaultRenderResource(resource);
    // The pointer started as null, so a renderer that makes nothing adds nothing to the list.
    if (resource == nullptr)
        return nullptr;
    m_resources.push_back(resource);
    return resource;
}

void RendererChunkReceiver::OnLoaderDestroyed(ChunkInterface*& chunk)
{
    const auto found = std::find_if(m_resources.begin(), m_resources.end(),
                                    [chunk](SpoolableRenderResource* resource) { return resource == chunk; });
    if (found == m_resources.end())
        return;
    // Copied out first, because the erase invalidates the iterator. A chunk that is not in the
    // list was left untouched above.
    SpoolableRenderResource* resource = *found;
    m_resources.erase(found);
    if (RendererServiceFacade* renderer = GetRendererServiceFacade())
        renderer->ReleaseRenderResource(resource);
    chunk = nullptr;
}
