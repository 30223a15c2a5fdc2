/*
 * Decides which loaded vehicle model gives up its memory to a newly streamed one. The spooler's
 * calls move models between the free list and two takeover lists, where m_model is the model being
 * displaced and m_key the one replacing it. Step ages the entries, prunes the free list and drives
 * the ambient choice: it picks a free model, requests a swap once nothing uses that model, then
 * leaves it to AcquireSlot to hand the model out.
 */
#include "vehicles/system/VehicleModelStreaming.h"

#include "world/Spooling/SpoolTypes.h"

#include <algorithm>
#include <cmath>

void VehicleModelStreaming::List::Append(const Entry& entry)
{
    if (m_count < kListCapacity)
        m_entries[m_count++] = entry;
}

void VehicleModelStreaming::List::RemoveAt(int32_t index)
{
    if (index < 0 || index >= m_count)
        return;
    // Order is not kept: the last entry moves into the gap. Loops that remove while scanning
    // therefore run from the end, so the moved entry is one they have already checked.
    m_entries[index] = m_entries[m_count - 1];
    --m_count;
}

void VehicleModelStreaming::Reset()
{
    m_pinned.Clear();
    m_replaceable.Clear();
    m_free.Clear();
    m_state = EChoiceState_Waiting;
    m_timerSteps = 0;
    m_chosen = kNoModel;
}

// Matches only the displaced model of a takeover; the incoming model, held in m_key, does not
// count as listed.
bool VehicleModelStreaming::IsModelListed(uint32_t model) const
{
    for (const List* list : {&m_pinned, &m_replaceable})
    {
        for (int32_t i = 0; i < list->GetCount(); ++i)
        {
            if ((*list)[i].m_model == model)
                return true;
        }
    }
    return false;
}

bool VehicleModelStreaming::IsModelReserved(uint32_t model) const
{
    return model == m_chosen || IsModelListed(model) || !m_host.HasDefinition(model);
}

bool VehicleModelStreaming::IsModelBusy(uint32_t model) const
{
    // A model on none of the lists is taken to be in use, whatever its request count.
    if (!IsOnFreeList(model) && !IsModelListed(model))
        return true;
    return m_host.GetRequestCount(model) != 0;
}

bool VehicleModelStreaming::IsOnFreeList(uint32_t model) const
{
    for (int32_t i = 0; i < m_free.GetCount(); ++i)
    {
        if (m_free[i].m_key == model)
            return true;
    }
    return false;
}

uint32_t VehicleModelStreaming::FreeStepsOf(uint32_t model) const
{
    for (int32_t i = 0; i < m_free.GetCount(); ++i)
    {
        if (m_free[i].m_key == model)
            return m_free[i].m_ageSteps;
    }
    // Zero also means "not free", which makes FreeLongEnough reject models that are not on the
    // free list.
    return 0;
}

float VehicleModelStreaming::GetFreeModelAge(uint32_t model) const
{
    // For example, 360 steps at 120 per second give 3.0 seconds.
    return float(FreeStepsOf(model)) / float(kStepsPerSecond);
}

uint32_t VehicleModelStreaming::YoungestFreeModel() const
{
    uint32_t model = kNoModel;
    uint32_t youngest = 0;
    for (int32_t i = 0; i < m_free.GetCount(); ++i)
    {
        if (model == kNoModel || m_free[i].m_ageSteps <= youngest)
        {
            model = m_free[i].m_key;
            youngest = m_free[i].m_ageSteps;
        }
    }
    return model;
}

bool VehicleModelStreaming::IsUnusedByTraffic(uint32_t model) const
{
    return m_host.CountTrafficAgentsWithModel(model) == 0;
}

void VehicleModelStreaming::RemoveFromLists(uint32_t model)
{
    for (List* list : {&m_pinned, &m_replaceable})
    {
        for (int32_t i = list->GetCount() - 1; i >= 0; --i)
        {
            if ((*list)[i].m_model == model)
                list->RemoveAt(i);
        }
    }
    RemoveFree(model);
}

void VehicleModelStreaming::RemoveFree(uint32_t model)
{
    for (int32_t i = m_free.GetCount() - 1; i >= 0; --i)
    {
        if (m_free[i].m_key == model)
            m_free.RemoveAt(i);
    }
}

void VehicleModelStreaming::ReleaseModel(uint32_t model)
{
    // The traffic agents go first, while the lists still describe the model.
    m_host.DropTrafficAgentsOfModel(model);
    RemoveFromLists(model);
}

void VehicleModelStreaming::PruneFreeList()
{
    // A free model is busy exactly when the spooler has requests for it.
    for (int32_t i = m_free.GetCount() - 1; i >= 0; --i)
    {
        const uint32_t model = m_free[i].m_key;
        if (!m_host.HasDefinition(model) || IsModelListed(model) || m_host.GetRequestCount(model) != 0)
            m_free.RemoveAt(i);
    }
}

void VehicleModelStreaming::MoveTakeover(List& from, List& to, uint32_t newModel)
{
    for (int32_t i = 0; i < from.GetCount(); ++i)
    {
        // Searches by the incoming model, not the displaced one. The entry keeps its age, and it
        // is copied before RemoveAt overwrites its place.
        if (from[i].m_key != newModel)
            continue;
        to.Append(from[i]);
        from.RemoveAt(i);
        return;
    }
}

// ---- The spooler's calls ----

int32_t VehicleModelStreaming::AcquireSlot(uint16_t id, int mode, bool replace)
{
    // A replaceable request that must replace something is served only while a swap this class
    // asked for is pending.
    const bool replaceable = mode == ERequestMode_Replaceable;
    if (replaceable && replace && m_state != EChoiceState_SwapRequested)
        return kNoSlot;
    // Drops free models that have gained requests since the last step, so the youngest free model
    // below is a usable candidate.
    PruneFreeList();

    uint32_t candidate = kNoModel;
    if (m_state == EChoiceState_SwapRequested && m_chosen != kNoModel && IsUnusedByTraffic(m_chosen))
    {
        // The choice has gone stale since the swap was requested. Going back to Waiting makes the
        // next Step choose again.
        if (!m_host.HasDefinition(m_chosen) || IsModelBusy(m_chosen) || IsModelListed(m_chosen))
        {
            SetState(EChoiceState_Waiting);
            return kNoSlot;
        }
        candidate = m_chosen;
    }
    else
    {
        candidate = m_host.GetTrafficPreferredModel();
        if (candidate != kNoModel &&
            (!m_host.HasDefinition(candidate) || IsModelBusy(candidate) || IsModelListed(candidate)))
            candidate = kNoModel;
        // Only requests that are not replaceable may fall back to the youngest free model; a
        // replaceable one goes without a slot.
        if (candidate == kNoModel && !replaceable)
            candidate = YoungestFreeModel();
        if (candidate == kNoModel)
            return kNoSlot;
    }

    if (IsModelListed(candidate) || IsModelBusy(candidate))
        return kNoSlot;
    // Records the takeover at age 0 and takes the candidate off the free list, so the same memory
    // is not offered twice. The returned slot is the displaced model's id.
    if (m_host.HasDefinition(candidate))
    {
        (mode == ERequestMode_Pinned ? m_pinned : m_replaceable).Append(Entry{candidate, id, 0});
        RemoveFree(candidate);
    }
    return int32_t(candidate);
}

void VehicleModelStreaming::OnLoaded(uint16_t /*id*/, int /*mode*/, int32_t displaced)
{
    // The displaced id arrives as a signed value; negatives, values beyond 16 bits and the
    // no-model id 201 are ignored.
    if (displaced < 0 || displaced > 0xFFFF || uint32_t(displaced) == kNoModel)
        return;
    const uint32_t model = uint32_t(displaced);
    if (!m_host.HasDefinition(model))
        return;
    // Clears the finished takeover before the displaced model, if its definition is still held,
    // starts again as free at age 0.
    RemoveFromLists(model);
    m_free.Append(Entry{kNoModel, model, 0});
}

void VehicleModelStreaming::ReleaseSlot(uint16_t id)
{
    ReleaseModel(id);
}

void VehicleModelStreaming::ReleaseSlotOf(uint16_t /*id*/, int /*mode*/, int32_t displaced)
{
    if (displaced >= 0 && displaced <= 0xFFFF)
        ReleaseModel(uint32_t(displaced));
}

bool VehicleModelStreaming::AddEntity(uint16_t id, int mode)
{
    // A model added without being pinned is free at once.
    if (mode != ERequestMode_Pinned)
        m_free.Append(Entry{kNoModel, id, 0});
    return false;
}

void VehicleModelStreaming::SetEntityMode(uint16_t id, int mode)
{
    if (mode == ERequestMode_Pinned)
    {
        // Must come before the new choice below: once off the free list, the model counts as busy
        // or listed and is passed over.
        RemoveFree(id);
        MoveTakeover(m_replaceable, m_pinned, id);
        if (id == m_chosen)
            SetState(EChoiceState_Choosing);
        return;
    }
    // The model is no longer pinned, so it becomes free unless it is already free or is being
    // displaced.
    if (m_host.HasDefinition(id) && !IsOnFreeList(id) && !IsModelListed(id))
        m_free.Append(Entry{kNoModel, id, 0});
    MoveTakeover(m_pinned, m_replaceable, id);
}

void VehicleModelStreaming::ResetAmbient()
{
    // The old choice stays in m_chosen until the next Step, which finds the timer at 0 and chooses
    // anew.
    SetState(EChoiceState_Waiting);
}

// ---- The per-step work and the ambient choice ----

void VehicleModelStreaming::Step()
{
    for (List* list : {&m_pinned, &m_replaceable, &m_free})
    {
        for (int32_t i = 0; i < list->GetCount(); ++i)
            ++(*list)[i].m_ageSteps;
    }
    PruneFreeList();

    switch (m_state)
    {
    case EChoiceState_Waiting:
        if (m_timerSteps > 0)
            --m_timerSteps;
        if (m_timerSteps == 0)
            SetState(EChoiceState_Choosing);
        break;
    case EChoiceState_Choosing:
        // Tested on every step, so a chosen model still in use is swapped as soon as its last
        // vehicle and traffic agent are gone.
        if (m_chosen != kNoModel && m_host.NoVehicleUsesModel(m_chosen) && IsUnusedByTraffic(m_chosen))
        {
            m_host.RequestAmbientSwap();
            SetState(EChoiceState_SwapRequested);
        }
        else if (m_chosen != kNoModel && IsModelBusy(m_chosen))
        {
            // Entering the same state again makes a fresh choice and restarts the timer.
            SetState(EChoiceState_Choosing);
        }
        else
        {
            // No choice, or one still in use: it gets 1200 steps, ten seconds, before another is
            // made.
            if (m_timerSteps > 0)
                --m_timerSteps;
            if (m_timerSteps == 0)
                SetState(EChoiceState_Choosing);
        }
        break;
    // Step does not leave this state; a stale choice in AcquireSlot, pinning the chosen model,
    // ResetAmbient or Reset does.
    case EChoiceState_SwapRequested:
        break;
    }
}

void VehicleModelStreaming::SetState(EChoiceState state)
{
    switch (state)
    {
    case EChoiceState_Waiting:
        m_timerSteps = 0;
        break;
    case EChoiceState_Choosing:
        SetChosen(ChooseAmbientModel());
        m_timerSteps = kChoiceSteps;
        break;
    case EChoiceState_SwapRequested:
        break;
    }
    m_state = state;
}

void VehicleModelStreaming::SetChosen(uint32_t model)
{
    // A busy model is stored as no choice.
    m_chosen = model != kNoModel && IsModelBusy(model) ? kNoModel : model;
}

uint32_t VehicleModelStreaming::ChooseAmbientModel() const
{
    uint32_t held[kListCapacity];
    const int32_t count = std::clamp(m_host.GetHeldModels(held, kListCapacity), 0, kListCapacity);
    if (count == 0)
        return m_chosen;
    // The youngest free model is kept out of all three passes below, so a lone free model is never
    // chosen.
    const uint32_t youngest = YoungestFreeModel();

    // First pass: a model that can be swapped immediately, with no live vehicle or traffic agent
    // using it.
    for (int32_t i = 0; i < count; ++i)
    {
        const uint32_t model = held[i];
        if (model != youngest && !IsModelBusy(model) && !IsModelListed(model) && m_host.NoVehicleUsesModel(model) &&
            IsUnusedByTraffic(model) && FreeLongEnough(model))
            return model;
    }

    // Second pass: the replacement pick, refused if it repeats the current choice or has been free
    // for 360 steps or less.
    const uint32_t picked = PickAmbientReplacementModel(held, count, youngest);
    if (picked != kNoModel && picked != youngest && picked != m_chosen &&
        ((picked & kVariantBits) == 0 || IsUnusedByTraffic(picked)) && FreeLongEnough(picked))
        return picked;

    const float r = m_host.NextRandom();
    // Last pass: usage is no longer tested, so Step may have to wait for the model. The random
    // start varies the result: 0.5 with 5 models starts at index 2 and visits 2, 3, 4, 0, 1.
    const int32_t start = int32_t(std::floor(r * float(count))) % count;
    for (int32_t n = 0; n < count; ++n)
    {
        const uint32_t model = held[(start + n) % count];
        if (!IsModelBusy(model) && !IsModelListed(model) && model != youngest && FreeLongEnough(model))
            return model;
    }
    return kNoModel;
}

uint32_t VehicleModelStreaming::PickAmbientReplacementModel(const uint32_t* held, int32_t count,
                                                            uint32_t excluded) const
{
    const uint16_t* ids = nullptr;
    const uint8_t* flags = nullptr;
    int32_t ambientCount = m_host.GetAmbientIds(ids, flags);
    // Without both arrays there are no ambient ids, and the first loop then rejects nothing for
    // being ambient.
    if (ids == nullptr || flags == nullptr)
        ambientCount = 0;
    // The upper limit keeps the counts within the agents array.
    ambientCount = std::clamp(ambientCount, 0, kMaxAmbientIds);
    const uint16_t* const idsEnd = ids + ambientCount;

    for (int32_t i = 0; i < count; ++i)
    {
        const uint32_t model = held[i];
        // Variant models need an empty road: 0x1005 has a variant bit and must have no traffic
        // agents, while 0x0005 passes regardless.
        if (!IsModelBusy(model) && !IsModelListed(model) && model != excluded &&
            ((model & kVariantBits) == 0 || IsUnusedByTraffic(model)) && std::find(ids, idsEnd, model) == idsEnd)
            return model;
    }

    int32_t agents[kMaxAmbientIds] = {};
    int32_t most = 0;
    for (int32_t i = 0; i < ambientCount; ++i)
    {
        agents[i] = m_host.CountTrafficAgentsWithModel(ids[i]);
        most = std::max(most, agents[i]);
    }
    // Scales counts to the busiest id; with no agents at all every score is 0 and the first
    // eligible id wins.
    const float scale = most > 0 ? 1.0f / float(most) : 1.0f;
    uint32_t best = kNoModel;
    float bestScore = kNoScore;
    for (int32_t i = 0; i < ambientCount; ++i)
    {
        const uint32_t model = ids[i];
        if (!m_host.HasDefinition(model) || IsModelBusy(model) || IsModelListed(model) || model == excluded)
            continue;
        // The lowest score wins. With 4 and 1 agents and flag bytes 50 and 100, the scores are 1.0
        // x 0.5 = 0.5 and 0.25 x 1.0 = 0.25, so the second is picked. A flag byte adds at most a
        // factor of 2.55, far below the starting score.
        const float score = float(agents[i]) * scale * (float(flags[i]) * 0.01f);
        if (score < bestScore)
        {
            best = model;
            bestScore = score;
        }
    }
    return best;
}
