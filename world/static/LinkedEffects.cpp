/*
 * Collects the effects stored among a model's packed records and plays them through the particle
 * effect library. OfModel finds the model's span of records and FromRecords walks it into a small
 * fixed list. StartOneShots and StartWithObject then each play their share of that list, split by
 * the starts-with-object flag. Handles of the looping ones go into the caller's AttachedEffects,
 * which the two free functions later move or end.
 */
#include "world/static/LinkedEffects.h"

#include "core/registry/ServiceTable.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/ActiveEntitySet.h"
#include "world/static/PackedEntityRecord.h"
#include "world/static/WorldInstanceKinds.h"

#include <cstring>

namespace
{
ParticleEffectLibrary* Library()
{
    return GetService<ParticleEffectLibrary>(EWorldService_ParticleEffectLibrary);
}
} // namespace

LinkedEffects LinkedEffects::OfModel(uint32_t modelId)
{
    const auto* const set = GetService<ActiveEntitySet>(EWorldService_ActiveEntitySet);
    const uint8_t* record = nullptr;
    const uint8_t* next = nullptr;
    if (set == nullptr || !set->FindRecordById(modelId, record, next) || record == nullptr || next == nullptr)
        return {};
    return FromRecords(record, next);
}

LinkedEffects LinkedEffects::FromRecords(const uint8_t* first, const uint8_t* end)
{
    LinkedEffects effects;
    // Records vary in length with their entity class, so the walk steps by each one's size and
    // first makes sure that a whole header remains.
    for (const uint8_t* at = first; at < end && end - at >= ptrdiff_t(PackedEntityRecord::kHeaderBytes);)
    {
        PackedEntityRecord header;
        std::memcpy(&header, at, sizeof(header));
        const uint32_t size = PackedEntityRecord::GetSize(header.GetEntityClass());
        // A size below the header's would stall the walk or set it inside the same record, so it
        // ends here, keeping the effects found so far.
        if (size < PackedEntityRecord::kHeaderBytes || end - at < ptrdiff_t(size))
            break;
        // Once the list is full, further effect records are passed over.
        if (header.GetEntityClass() == kEffectClass && effects.m_count < kMaxEffects)
        {
            uint16_t words[2];
            std::memcpy(words, at + PackedEntityRecord::kHeaderBytes, sizeof(words));
            LinkedEffect& effect = effects.m_effects[effects.m_count++];
            // Words 0x0012 and 0x0034 join to effect id 0x00120034.
            effect.m_effectId = uint32_t(words[0]) << 16 | words[1];
            effect.m_startsWithObject = (header.m_flags & kStartsWithObjectFlag) != 0;
        }
        at += size;
    }
    return effects;
}

void LinkedEffects::StartOneShots(const Matrix44& at) const
{
    ParticleEffectLibrary* const library = Library();
    if (library == nullptr)
        return;
    for (uint32_t i = 0; i < m_count; ++i)
        if (!m_effects[i].m_startsWithObject)
            library->StartOneShotEffect(m_effects[i].m_effectId, at);
}

void LinkedEffects::StartWithObject(const Matrix44& at, AttachedEffects& attached) const
{
    ParticleEffectLibrary* const library = Library();
    if (library == nullptr)
        return;
    // Handles are added after those already held, and starting stops once there is no room, so no
    // looping effect runs without a stored handle to end it.
    for (uint32_t i = 0; i < m_count && attached.m_count < AttachedEffects::kMaxEffects; ++i)
    {
        if (!m_effects[i].m_startsWithObject)
            continue;
        const ParticleEffectHandle handle = library->StartLoopingEffect(m_effects[i].m_effectId, at);
        // An effect that did not start takes up no slot.
        if (!handle.IsNull())
            attached.m_handles[attached.m_count++] = handle;
    }
}

void FollowAttachedEffects(const AttachedEffects& attached, const Matrix44& at)
{
    WorldInstanceServices services;
    services.m_effects = Library();
    attached.Follow(services, at);
}

void KillAttachedEffects(AttachedEffects& attached)
{
    WorldInstanceServices services;
    services.m_effects = Library();
    attached.Kill(services);
}
