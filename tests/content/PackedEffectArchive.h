#pragma once

#include "core/files/ChunkArchive.h"
#include "render/effects/EffectArchive.h"
#include "tools/content/EffectArchivePacker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

/// The effect archive packed once from the project's own sources, and its entries as the game's
/// chunk reader and entry parser see them.
class PackedEffectArchive
{
public:
    static const PackedEffectArchive& Get()
    {
        static const PackedEffectArchive archive;
        return archive;
    }

    static std::filesystem::path SourceFolder()
    {
        return std::filesystem::path(TAMSOL_DATA_SRC_DIR) / EffectArchivePacker::kSourceFolder;
    }

    bool m_packed = false;
    std::string m_error;
    std::vector<uint8_t> m_bytes;
    EffectArchivePacker m_packer;
    ChunkArchive m_archive;
    /// Entry index by key value.
    std::map<uint64_t, uint32_t> m_indexByKey;

    /// The parsed entry of a key; false when the archive lacks it.
    bool Find(EffectKey key, EffectArchiveEntry& entry) const
    {
        const auto found = m_indexByKey.find(key.Value());
        if (found == m_indexByKey.end())
            return false;
        return Parse(found->second, entry);
    }
    bool Parse(uint32_t index, EffectArchiveEntry& entry) const
    {
        return EffectArchiveFormat::ParseEntry(m_archive.EntryVersion(index), m_archive.EntryData(index),
                                               m_archive.EntrySize(index), entry) == EEffectEntryResult_Ok;
    }

private:
    PackedEffectArchive()
    {
        m_packed = m_packer.Pack(SourceFolder(), m_bytes, m_error);
        if (!m_packed || !m_archive.AttachImage(m_bytes.data(), m_bytes.size()))
            return;
        for (uint32_t index = 0; index < m_archive.EntryCount(); ++index)
        {
            EffectArchiveEntry entry;
            if (Parse(index, entry))
                m_indexByKey.emplace(entry.m_key.Value(), index);
        }
    }
};
