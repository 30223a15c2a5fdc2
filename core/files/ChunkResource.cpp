/*
 * Empty defaults for the optional loader hooks; a resource overrides those it needs.
 */
#include "core/files/ChunkResource.h"

void ChunkInterface::AttachChunkWithArgument(uint32_t, const ChunkArchive&, uint32_t)
{
}

bool ChunkInterface::IsReady()
{
    // ChunkLoader::Poll thus drops the interface from its pending list at once.
    return true;
}

void ChunkResource::OnLoaderDestroyed(ChunkInterface*&)
{
}

void ChunkResource::OnEntryNotified(ChunkInterface*, uint32_t)
{
}

void ChunkResource::OnBeforeDetach(ChunkInterface*)
{
}

void ChunkResource::OnActivate(ChunkInterface*) {}

void ChunkResource::OnDeactivate(ChunkInterface*) {}
