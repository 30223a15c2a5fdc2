#include "render/effects/NameId.h"

uint32_t NameId(const void* bytes, size_t length)
{
    const auto* const data = static_cast<const uint8_t*>(bytes);
    uint32_t running = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        running = NameIdDetail::Step(running, data[i]);
    return running;
}
