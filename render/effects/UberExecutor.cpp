/*
 * Draws queue entries one at a time, picking each entry's effect by key and setting its parameters
 * by name. ExecuteUberEntry chooses the material's pass record, opens the effect if it is not
 * already open, binds through BindUberEffect, draws and answers the following entry. g_state keeps
 * the open effect and the tables bound last, so entries in a row that share them skip the repeated
 * work. The effect stays open between calls; a call with a null entry closes it and must end a
 * run.
 */
#include "render/effects/UberExecutor.h"

#include "render/queue/DrawList.h"
#include "render/effects/Effect.h"
#include "render/effects/EffectExecutor.h"
#include "render/effects/GeometryRecord.h"
#include "render/effects/MaterialComponents.h"
#include "render/effects/MaterialParameterSet.h"
#include "render/effects/ParameterSet.h"
#include "render/effects/RenderPacket.h"
#include "render/queue/RenderQueue.h"
#include "render/device/HandlePools.h"
#include "render/device/RenderSettings.h"
#include "render/device/RenderStateCache.h"
#include "render/core/RendererState.h"
#include "render/effects/ResourceRegistry.h"
#include "render/device/Texture.h"
#include "render/effects/UberEffectInstance.h"

#include "core/maths/Matrix44.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
/// The longest matrix array bound (the bone matrices).
constexpr uint32_t kMaxBoundMatrices = 256;
/// The pass record used instead of pass 0 during the reduced-lighting passes.
constexpr uint32_t kReducedLightRecord = 1;

/// What the path remembers between entries.
struct UberState
{
    Effect* m_current = nullptr;      ///< begun and not yet ended
    Effect* m_lastBound = nullptr;    ///< bound last by BindUberEffect
    const MaterialPassParameters* m_table = nullptr;
    const ParameterSet* m_sets[ParameterSetList::kMaxSets] = {};
    uint32_t m_setCount = 0;
    UberExecutor::Counters m_counters;
};

UberState g_state;

Effect* FindEffect(EffectKey key)
{
    return ResourceRegistry::Get().FindEffect(key);
}

Matrix44 LoadMatrix(const float* source)
{
    Matrix44 matrix;
    // Copying the bytes means the source floats need not have a Matrix44's alignment.
    std::memcpy(&matrix, source, sizeof(matrix));
    return matrix;
}

DeviceTexture* FindTexture(uint64_t key)
{
    RegistryEntry* const entry =
        ResourceRegistry::Get().Find(uint32_t(key), uint32_t(key >> 32), EResourceCategory_TextureReference);
    if (entry == nullptr)
        return nullptr;
    const GpuTexture* const texture = static_cast<TextureReference*>(entry)->m_texture;
    return texture != nullptr ? texture->GetTexture() : nullptr;
}

DeviceTexture* FindPooledTexture(uint32_t handle)
{
    const GpuTexture* const texture = GpuHandlePools::Instance().GetTexture(PoolHandle(handle));
    return texture != nullptr ? texture->GetTexture() : nullptr;
}

/// Sets one stored value on the effect parameter of its name, by the parameter's type. Values
/// that hold pointers or keys are only read when the stored value is of that kind.
void BindValue(Effect& effect, uint32_t nameId, const ParameterValue& value)
{
    const EffectParameterRef parameter = effect.FindParameter(nameId);
    DeviceEffect* const device = effect.GetDeviceEffect();
    if (!parameter.m_handle.IsValid() || device == nullptr)
        return;
    const bool holdsMatrices = (value.m_type == EParameterValueType_Matrix ||
                                value.m_type == EParameterValueType_MatrixArray) &&
                               value.m_data.m_matrices != nullptr;
    // The effect's declared type picks the branch, not the stored value's, so a stored float can
    // still feed a vector parameter.
    switch (parameter.m_type)
    {
    case EParameterValueType_Float:
        device->SetValue(parameter.m_handle, &value.m_data.m_floats[0], sizeof(float));
        break;
    case EParameterValueType_Vector:
        device->SetValue(parameter.m_handle, value.m_data.m_floats, 4 * sizeof(float));
        break;
    case EParameterValueType_Bool:
        // Only the low byte counts: a stored word of 0x100 reads as false.
        effect.SetBool(parameter.m_handle, value.m_data.m_words[0] & 0xFFu);
        break;
    case EParameterValueType_Matrix:
        if (holdsMatrices)
        {
            const Matrix44 transposed = LoadMatrix(value.m_data.m_matrices).Transposed();
            device->SetValue(parameter.m_handle, &transposed, sizeof(transposed));
        }
        break;
    case EParameterValueType_MatrixArray:
        if (holdsMatrices)
        {
            static Matrix44 s_transposed[kMaxBoundMatrices];
            // Keeps the count within the static buffer and at least 1: a count of 0 binds one
            // matrix, and 300 binds 256.
            const uint32_t count = std::min(std::max(value.m_count, 1u), kMaxBoundMatrices);
            for (uint32_t i = 0; i < count; ++i)
                s_transposed[i] = LoadMatrix(value.m_data.m_matrices + i * 16).Transposed();
            device->SetValue(parameter.m_handle, s_transposed, count * uint32_t(sizeof(Matrix44)));
        }
        break;
    case EParameterValueType_Texture:
        if (value.m_type == EParameterValueType_Texture || value.m_type == EParameterValueType_TextureHandle)
        {
            DeviceTexture* const texture = value.m_type == EParameterValueType_Texture
                                               ? FindTexture(value.m_data.m_textureKey)
                                               : FindPooledTexture(value.m_data.m_textureHandle);
            // A texture that cannot be found leaves the parameter as it was.
            if (texture != nullptr)
                device->SetTexture(parameter.m_handle, texture);
        }
        break;
    default:
        break;
    }
}

template <class Table>
void BindTable(Effect& effect, const Table& table)
{
    // Values are set in table order, so the last entry wins if a name occurs twice.
    for (uint32_t i = 0; i < table.Count(); ++i)
        BindValue(effect, table.At(i).m_nameId, table.At(i).m_value);
}

/// Ends the begun effect through a temporary instance.
void EndCurrentEffect()
{
    if (g_state.m_current == nullptr)
        return;
    UberEffectInstance instance;
    instance.Attach(g_state.m_current, false);
    // Mirrors the Begin and BeginPass(0) made when the effect was opened, in reverse order.
    instance.EndPass();
    instance.End();
    g_state.m_current = nullptr;
}
} // namespace

EffectKey UberExecutor::EffectKeyFor(const RenderPacket& packet, const MaterialPassBlock& record)
{
    const EffectKey key(packet.m_extraEffectMask | record.m_effectKey.m_mask, record.m_effectKey.m_type);
    // The settings' mask is applied after the packet's bits are added, so a component it switches
    // off stays off even when the packet asks for it.
    return EffectKey::FromValue(key.Value() & RenderSettings::GetComponentMask());
}

DrawListEntry* UberExecutor::ExecuteUberEntry(DrawListEntry* entry)
{
    if (entry == nullptr)
    {
        EndCurrentEffect();
        return nullptr;
    }
    DrawListEntry* const next = entry + 1;
    const RenderPacket* const packet = entry->GetPacket();
    const GeometryRecord* const geometry = entry->GetGeometry();
    const MaterialParameterSet* const material = entry->m_material;
    // An unusable entry is passed over without ending the run. Refusing zero variants also keeps
    // the fmod below from dividing by zero.
    if (packet == nullptr || geometry == nullptr || material == nullptr || material->m_variantCount == 0)
        return next;

    uint32_t frame = packet->m_frame;
    if (material->m_animationRate != 0.0f)
    {
        // Picks the variant by time: at 2.6 with a rate of 4 and 3 variants, 10.4 floors to 10 and
        // leaves variant 1. fmod keeps the sign of a negative time, hence the fabs, and a result
        // that is not finite falls back to variant 0.
        const double frames = std::floor(double(GetRendererState().GetShaderTime()) * material->m_animationRate);
        const double variant = std::fmod(frames, double(material->m_variantCount));
        frame = std::isfinite(variant) ? uint32_t(std::fabs(variant)) : 0;
    }
    uint32_t pass = packet->m_passIndex;
    // Only record 0 is swapped for the reduced-lighting one; packets with another pass index keep
    // theirs, and draw-once packets are left out of these passes.
    if (pass == 0 && IsReducedLightPass(RenderQueue::Instance().GetCurrentPass()))
    {
        if (packet->IsDrawOnce())
            return next;
        pass = kReducedLightRecord;
    }
    const MaterialPassBlock* const record = material->GetPassBlock(frame, pass);
    if (record == nullptr)
        return next;
    Effect* const effect = FindEffect(EffectKeyFor(*packet, *record));
    if (effect == nullptr)
    {
        // Counted and skipped; the effect that is open stays open for the entries after it.
        ++g_state.m_counters.m_missingEffects;
        return next;
    }

    UberEffectInstance instance;
    SetGeometryStreams(*packet, *geometry);
    // Begin also forgets what was bound last, so BindUberEffect below sets every value on a newly
    // opened effect. When the effect is already open, attaching is enough and the remembered
    // bindings still hold.
    if (effect != g_state.m_current)
    {
        EndCurrentEffect();
        g_state.m_current = effect;
        instance.Attach(effect, false);
        instance.Begin();
        instance.BeginPass(0);
    }
    else
    {
        instance.Attach(effect, false);
    }

    RenderStateCache& cache = RenderStateCache::Instance();
    cache.SetRenderBin(record->m_renderBin);
    cache.SetBlendModeAndFlags(record->m_blendMode, record->m_renderFlags);
    BindUberEffect(*packet, *record);
    // The parameter and state commits come after all binding and before the draw, so that the draw
    // sees this entry's values.
    instance.CommitChanges();
    cache.Commit(false);
    cache.Flush();
    instance.Draw(*packet, *geometry);
    return next;
}

DeviceResult UberExecutor::BindUberEffect(const RenderPacket& packet, const MaterialPassBlock& record)
{
    const EffectKey key = EffectKeyFor(packet, record);
    Effect* const effect = FindEffect(key);
    if (effect == nullptr)
        return kDeviceNotFound;
    if (effect != g_state.m_lastBound)
    {
        ++g_state.m_counters.m_effectChanges;
        // Has to run before m_lastBound is set, since it clears that field too. With the
        // remembered tables gone, all of them are bound to the new effect.
        ForgetBoundEffect();
        g_state.m_lastBound = effect;
    }
    RenderStateCache::Instance().SetProjectedLight((key.m_mask & kComponentBitTextureProjection) != 0);

    // Tables are compared by address, so one edited in place is not set again until
    // ForgetBoundEffect runs or another table comes between.
    if (&record.m_parameters != g_state.m_table)
    {
        BindTable(*effect, record.m_parameters);
        g_state.m_table = &record.m_parameters;
    }
    const ParameterSetList* const list = packet.Get<EPacketComponent_ParameterBlock>();
    const uint32_t count = list != nullptr ? std::min(list->GetCount(), ParameterSetList::kMaxSets) : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ParameterSet* const set = list->GetSet(i);
        // Going from sets A, B to A, C binds C alone; going from A, B to A, B, C changes the count
        // and binds all three.
        if (set != nullptr && (set != g_state.m_sets[i] || count != g_state.m_setCount))
            BindTable(*effect, set->GetTable());
        g_state.m_sets[i] = set;
    }
    // Stored after the loop, which compares against the previous count. Slots beyond the count may
    // keep old pointers, because a later change of count binds every set again.
    g_state.m_setCount = count;
    return kDeviceOk;
}

Effect* UberExecutor::GetCurrentEffect()
{
    return g_state.m_current;
}

void UberExecutor::ForgetBoundEffect()
{
    // Touches the binding memory only: m_current stays, so an open effect is still ended properly
    // later.
    g_state.m_lastBound = nullptr;
    g_state.m_table = nullptr;
    for (const ParameterSet*& set : g_state.m_sets)
        set = nullptr;
    g_state.m_setCount = 0;
}

const UberExecutor::Counters& UberExecutor::GetCounters()
{
    return g_state.m_counters;
}

void UberExecutor::ResetCounters()
{
    g_state.m_counters = {};
}
