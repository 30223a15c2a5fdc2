#pragma once

#include "vehicles/HandlingBlock.h"

#include <cstddef>
#include <cstdint>

/// A handling image ("KVO3"): magic, version 1, an entry count, then entries of a tag word (the
/// value index OR 0xAAAA0000) and the 32-bit value, ended by 0xAAAAFFFF. It overrides the values
/// it names; every other value keeps what the block held. It comes as a file of at most 4096 bytes,
/// "Vehicles\Configs\" + model name + ".VO3", or as a handling blob of the level data.
class VehicleHandlingFile
{
public:
    static constexpr uint32_t kMagic = 0x334F564B; ///< "KVO3"
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kTagMarker = 0xAAAA0000u;
    static constexpr uint32_t kIndexMask = 0x5555FFFFu;
    static constexpr uint32_t kEndTag = 0xAAAAFFFFu;
    static constexpr size_t kHeaderBytes = 12;
    /// Largest handling file (bytes).
    static constexpr size_t kMaxFileBytes = 4096;
    /// Longest path the folder and the model name may make, before ".VO3".
    static constexpr size_t kMaxPath = 260;

    /// Reads the file at the path through the file slots and applies it; false (block unchanged)
    /// when there is no path, it does not open, is larger than 4096 bytes, cannot be read or is not
    /// a handling image.
    static bool ReadFile(HandlingBlock& block, const char* path);
    /// Applies an image of `size` bytes; false (block unchanged) for a missing image, one shorter
    /// than its header or with a wrong magic. Nothing past `size` is read, whatever the count.
    static bool ReadImage(HandlingBlock& block, const uint8_t* image, size_t size);
    /// The model's handling file path, in one shared buffer (use it before asking for the next);
    /// null when the model's name cannot name a file (it holds "\", "/" or "..").
    static const char* BuildFileName(uint32_t modelId);
};
