#pragma once

#include "core/files/ChunkArchive.h"
#include "core/files/ChunkKinds.h"
#include "render/effects/EffectKey.h"

#include <cstdint>
#include <string>
#include <vector>

/// Why an effect archive entry was not taken (Ok when it was).
enum [[nodiscard]] EEffectEntryResult
{
    EEffectEntryResult_Ok,
    EEffectEntryResult_NotEffect,    ///< another tag: skipped without comment
    EEffectEntryResult_TooLarge,     ///< more than the largest entry the loader reads
    EEffectEntryResult_TooShort,     ///< shorter than its own key fields
    EEffectEntryResult_ReadFailed,   ///< the archive could not deliver its bytes
};

/// One compiled effect as an archive entry holds it. The code points into the reader's buffer
/// and stays valid until the next entry is read.
struct EffectArchiveEntry
{
    EffectKey m_key;
    const uint8_t* m_code = nullptr;
    uint32_t m_codeBytes = 0;
    uint32_t m_entryIndex = 0;   ///< in the archive
};

/// The layout of a "GPUS" entry, by its entry version (little-endian words):
///   version 0:     u32 component mask, then the code; the effect type is Uber;
///   other version: u32 effect type, u32 component mask, then the code.
/// Entries of more than kMaxEntryBytes bytes are refused.
namespace EffectArchiveFormat
{
inline constexpr uint32_t kTag = ChunkKind::kEffectProgram;
inline constexpr uint32_t kMaxEntryBytes = 32768;
inline constexpr uint32_t kVersion0HeaderBytes = 4;
inline constexpr uint32_t kHeaderBytes = 8;
/// The version the content builder writes (type and mask explicit).
inline constexpr uint8_t kWrittenVersion = 1;

/// Takes the key and the code out of an entry's bytes.
EEffectEntryResult ParseEntry(uint8_t version, const uint8_t* data, uint32_t bytes, EffectArchiveEntry& entry);
/// The bytes of an entry of the written version: type, mask, code.
std::vector<uint8_t> BuildEntry(EffectKey key, const void* code, uint32_t codeBytes);
}

/// Reads the effects of a streamed effect archive one entry at a time, in archive order, each
/// read whole into one reused buffer. Entries that are not effects are skipped; damaged or
/// oversized ones are skipped with a development report. Main thread only.
class EffectArchiveReader
{
public:
    /// Opens the archive at the game path; false when it cannot be opened.
    [[nodiscard]] bool Open(const char* path);
    /// The next effect entry, or false when none is left.
    bool Next(EffectArchiveEntry& entry);
    void Close();

    /// The archive's game path while it is open.
    const std::string& GamePath() const { return m_archive.GamePath(); }
    /// Reports an entry read by Next whose effect could not be made from its code.
    void ReportUnusable(const EffectArchiveEntry& entry) const;

    /// Entries skipped because they were damaged or too large.
    uint32_t GetRefusedCount() const { return m_refused; }
    EEffectEntryResult GetLastRefusal() const { return m_lastRefusal; }

private:
    /// Reads entry `index` whole into the buffer; the result says whether it could.
    EEffectEntryResult ReadEntry(uint32_t index, EffectArchiveEntry& entry);

    ChunkArchive m_archive;
    std::vector<uint8_t> m_buffer;
    uint32_t m_nextIndex = 0;
    uint32_t m_refused = 0;
    EEffectEntryResult m_lastRefusal = EEffectEntryResult_Ok;
};
