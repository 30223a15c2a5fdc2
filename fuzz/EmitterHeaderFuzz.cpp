// Fuzz target: bytes read as a sound emitter file's header. Only an "MM30" header of at least
// ten bytes is taken, and its sound ids are a sound or none.
#include "fuzz/FuzzCheck.h"
#include "world/resident/SoundEmitterResource.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SoundEmitterResource::Header header;
    const bool taken = SoundEmitterResource::ParseHeader(data, size, header);
    Check(!taken || (size >= SoundEmitterResource::kHeaderBytes && std::memcmp(data, "MM30", 4) == 0));
    for (int id : header.m_soundIds)
        Check(id == SoundEmitterResource::kNoSound || (id >= 0 && id <= 0x7FFF));
    for (int group : header.m_groups)
        Check(group >= -128 && group <= 127);
    return 0;
}
