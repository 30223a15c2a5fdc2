#pragma once

// The demo city's layout as the builder writes it from the sources, attached as an image with
// each block's inner archive attached too, for tests that read the blocks as the game does.
#include "core/files/ChunkArchive.h"
#include "tools/content/DemoLayoutData.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class DemoLayoutImage
{
public:
    /// One block of the layout: the layout entry's tag and the block's archive.
    struct Block
    {
        uint32_t m_tag = 0;
        std::unique_ptr<ChunkArchive> m_archive;
    };

    /// Builds (once per test program) and attaches; false with the builder's reason.
    bool Build(const std::filesystem::path& sourceDir, std::string& error)
    {
        static std::vector<uint8_t> s_layout;
        if (s_layout.empty() && !DemoLayoutData::BuildLayout(sourceDir, s_layout, error))
            return false;
        const std::vector<uint8_t>& layout = s_layout;
        m_storage.reset(new uint64_t[layout.size() / 8 + 1]);
        std::memcpy(m_storage.get(), layout.data(), layout.size());
        if (!m_layout.AttachImage(m_storage.get(), layout.size()))
        {
            error = "the layout does not attach";
            return false;
        }
        for (uint32_t i = 0; i < m_layout.EntryCount(); ++i)
        {
            Block block{m_layout.EntryTag(i), std::make_unique<ChunkArchive>()};
            const DataBounds data = m_layout.EntryBounds(i);
            if (data.IsEmpty() || !block.m_archive->AttachImage(data.Data(), data.Size()))
                continue;
            m_blocks.push_back(std::move(block));
        }
        return true;
    }

    const std::vector<Block>& Blocks() const { return m_blocks; }

private:
    std::unique_ptr<uint64_t[]> m_storage;
    ChunkArchive m_layout;
    std::vector<Block> m_blocks;
};
