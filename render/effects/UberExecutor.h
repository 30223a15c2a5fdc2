#pragma once

#include "render/effects/EffectKey.h"

#include "platform/graphics/GraphicsResult.h"

#include <cstdint>

class Effect;
struct DrawListEntry;
struct MaterialPassBlock;
struct RenderPacket;

/// The per-entry effect path: entries that carry a material parameter set choose their uber or
/// shadow effect variant per draw and bind its parameters by name. The current effect stays begun
/// across consecutive entries that use it. The state is process-wide and survives between frames.
namespace UberExecutor
{
/// What the path counted since ResetCounters (development figures).
struct Counters
{
    uint32_t m_missingEffects = 0;   ///< draws dropped because no effect has their key
    uint32_t m_effectChanges = 0;    ///< times BindUberEffect bound another effect than the last
};

/// Draws one entry and answers the entry after it. With no entry, ends the current effect.
DrawListEntry* ExecuteUberEntry(DrawListEntry* entry);
/// Binds the effect variant of the packet and pass record and all its named parameters (the
/// record's table, then the packet's parameter sets), skipping what was bound last. NotFound, with
/// nothing bound, when no effect has the key.
DeviceResult BindUberEffect(const RenderPacket& packet, const MaterialPassBlock& record);
/// The key a packet draws a pass record with: the record's key with the packet's extra components,
/// limited by the component mask setting.
EffectKey EffectKeyFor(const RenderPacket& packet, const MaterialPassBlock& record);

/// The effect begun on the path, or null.
Effect* GetCurrentEffect();
/// Forgets the effect BindUberEffect bound last (and with it the tables and sets cached for it).
void ForgetBoundEffect();

const Counters& GetCounters();
void ResetCounters();
} // namespace UberExecutor
