#pragma once

// The one check of a mission archive, shared by the mission instance, the content builder and the
// data tool: every count, offset and record of every chunk is measured against the chunk that
// holds it before anything reads it. A mission that fails is refused whole.
#include <cstdint>
#include <functional>

/// Why a mission archive is refused.
enum EMissionFileFault : int32_t
{
    EMissionFileFault_None = 0,
    EMissionFileFault_Archive,            ///< the entry's data is no archive image
    EMissionFileFault_MissionImage,       ///< a "LELD" entry is no archive image
    EMissionFileFault_ActorImage,         ///< the "LEAC" entry is no archive image
    EMissionFileFault_NodeImage,          ///< the "LENC" entry is no archive image
    EMissionFileFault_CountMissing,       ///< a table chunk is shorter than its count
    EMissionFileFault_StringOffsets,      ///< "LESC" offsets run past the chunk
    EMissionFileFault_StringOutside,      ///< a "LESC" offset points outside the chunk
    EMissionFileFault_StringUnterminated, ///< a "LESC" string runs to the chunk's end
    EMissionFileFault_StreamedBank,       ///< "LESB" counts a bank but holds no id
    EMissionFileFault_SoundBanks,         ///< "LEPS" ids run past the chunk
    EMissionFileFault_WireCollections,    ///< "LEWC" collections run past the chunk
    EMissionFileFault_Counters,           ///< "LECO" counters run past the chunk
    EMissionFileFault_NodeEntries,        ///< "LENE" records run past the chunk
    EMissionFileFault_ActorSets,          ///< "LEAS" sets run past the chunk
    EMissionFileFault_NodeRecords,        ///< "LEND" records run past the chunk
    EMissionFileFault_ActorRecords,       ///< "LEAD" records run past the chunk
    EMissionFileFault_TooManyNodes,       ///< "LEND" counts more nodes than a list holds
    EMissionFileFault_TooManyActors,      ///< "LEAD" counts more actors than a list holds
    EMissionFileFault_PropertyBlocks,     ///< a "LEPR" block runs past the chunk
    EMissionFileFault_PropertyEntries,    ///< a "LEPR" entry or its value runs past the chunk
    EMissionFileFault_Info,               ///< "FING" is shorter than 50 bytes
    EMissionFileFault_Animation,          ///< "LEAT" counts an animation but holds no id
    EMissionFileFault_Count
};

/// The fault's reason as the report line says it.
const char* MissionFileFaultText(EMissionFileFault fault);

/// Where a mission chunk stands: in "LELD" itself, or in its "LEAC" or "LENC".
enum EMissionChunkPlace : int32_t
{
    EMissionChunkPlace_Mission = 0,
    EMissionChunkPlace_Actors = 1,
    EMissionChunkPlace_Nodes = 2,
};

/// One mission chunk as the walk hands it over: it lies inside the image given to the walk.
struct MissionChunk
{
    uint32_t m_tag = 0;
    EMissionChunkPlace m_place = EMissionChunkPlace_Mission;
    const uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
};

/// Walks the chunks of an "EM__" entry's image in archive order: the chunks of every "LELD"
/// entry, those of "LEAC" and "LENC" in their place (other entries are skipped). Stops at the
/// first image that does not open, or the first fault `visit` answers; answers that fault.
EMissionFileFault WalkMissionChunks(const uint8_t* image, uint64_t size,
                                    const std::function<EMissionFileFault(const MissionChunk&)>& visit);

/// The fault of one chunk in its place (None for a chunk that is not read there).
EMissionFileFault CheckMissionChunk(const MissionChunk& chunk);
/// The fault of a "LEPR" chunk's blocks and entries.
EMissionFileFault CheckPropertyChunk(const uint8_t* data, uint64_t size);
/// The whole check of an "EM__" entry's data.
EMissionFileFault CheckMissionImage(const uint8_t* image, uint64_t size);
/// The size in bytes of the property block at `offset` of a checked "LEPR" chunk.
uint64_t PropertyBlockBytes(const uint8_t* data, uint64_t size, uint64_t offset);
