#pragma once

#include "core/files/FourCC.h"

#include <cstdint>

/// Tags of the chunk kinds that loaders dispatch. Each kind's reader lives in its own subsystem as a
/// ChunkResource of that tag; the framework only routes entries to them.
namespace ChunkKind
{
/// Physics data of a level chunk (a slot index, a blob offset and the blob); the world's manager
/// registers the blob with the physics world while it is attached.
constexpr uint32_t kPhysicsData = fourCC("GEPM");
/// A static collision region of a level chunk: the loose quadtree of its static items.
constexpr uint32_t kCollisionRegion = fourCC("JNR!");
/// Static instance data of a level chunk; releasing it clears the physics world's matrix cache.
constexpr uint32_t kInstanceData = fourCC("GEBI");
/// A localised text table carried in level or menu data (UTF-16 text).
constexpr uint32_t kTextTable = fourCC("LOCT");
/// Occluders of a streamed region.
constexpr uint32_t kOccluders = fourCC("OCGD");
/// Model data for the renderer's spoolable resources, in two layouts.
constexpr uint32_t kModelData = fourCC("MDXB");
constexpr uint32_t kModelDataN = fourCC("MDXN");
/// A font bank.
constexpr uint32_t kFontBank = fourCC("FBNK");
/// A compiled effect of the effect archive.
constexpr uint32_t kEffectProgram = fourCC("GPUS");
}
