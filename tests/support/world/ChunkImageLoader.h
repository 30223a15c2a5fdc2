#pragma once

#include "tests/support/world/ChunkBytes.h"
#include "world/chunks/ChunkHandler.h"
#include "world/chunks/ChunkManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

/// Hands chunk entries, each in an image of its own, to the next handler of a manager; the images
/// live as long as the loader.
class ChunkImageLoader
{
public:
    ChunkHandler* Load(ChunkManager& manager, uint32_t tag, uint8_t version, const std::vector<uint8_t>& bytes)
    {
        auto* handler = static_cast<ChunkHandler*>(manager.GetChunkInterface());
        m_images.push_back(std::make_unique<ChunkImage>());
        m_images.back()->Add(tag, version, bytes);
        EXPECT_TRUE(m_images.back()->Attach());
        handler->AttachChunk(m_images.back()->Archive(), 0);
        return handler;
    }

private:
    std::vector<std::unique_ptr<ChunkImage>> m_images;
};
