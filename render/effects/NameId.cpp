/*
 * Hashes a name held as raw bytes by calling Crc32.
 */
#include "render/effects/NameId.h"

uint32_t NameId(const void* bytes, size_t length)
{
    return Crc32(bytes, length);
}
