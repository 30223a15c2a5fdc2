#pragma once

#include <cstdint>
#include <vector>

class ChunkArchive;

/// Reads one entry of the demo scene's streamed archives whole, waiting for the read to finish:
/// the demo loads its few entries once at start. The bytes go into `storage` (8-byte aligned,
/// the size the entry needs); false when the entry cannot be read.
[[nodiscard]] bool ReadDemoEntry(ChunkArchive& archive, uint32_t entry, std::vector<uint64_t>& storage);
