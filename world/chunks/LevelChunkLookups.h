#pragma once

#include "core/memory/OffsetPointer.h"

#include <cstdint>

/// Look-ups over checked level chunk data, read in place. The records are stored in the order the
/// look-ups need (sorted by id, or as implicit k-d trees), so nothing is sorted at load.
namespace LevelChunkLookups
{
/// The ANOD record (32 bytes) whose packed id at byte 28 expands to `id`; null when none.
const uint8_t* FindAnodRecord(const DataBounds& data, uint32_t id);
/// The PROP record (96 bytes) whose packed id at byte 12 expands to `id`; null when none.
const uint8_t* FindPropRecord(const DataBounds& data, uint32_t id);
/// The ASRD entry (8 bytes) whose id at byte 6 expands to `id`; null when none.
const uint8_t* FindAsrdEntry(const DataBounds& data, uint32_t id);

/// PRJT: the models' meshes of a projection chunk.
bool PrjtHasMesh(const DataBounds& data, uint32_t model);
float PrjtBaseHeight(const DataBounds& data, uint32_t model);
uint32_t PrjtTriangleCount(const DataBounds& data, uint32_t model);
/// The three vertex indices of triangle i; false when there is no such triangle.
bool PrjtTriangle(const DataBounds& data, uint32_t model, uint32_t i, uint8_t (&out)[3]);
/// Vertex v as three signed bytes; false when it lies outside the data.
bool PrjtVertex(const DataBounds& data, uint32_t model, uint32_t v, int8_t (&out)[3]);
}

class ChunkHandler;
class ChunkManager;

namespace LevelChunkLookups
{
/// The first listed PRJT handler whose data's key word equals the key; null when none.
const ChunkHandler* FindPrjtByKey(const ChunkManager& manager, uint32_t key);
}
