/*
 * Keeps the borrowed quad batches that hold the marks on a vehicle's glass, sorted by part, pane
 * kind and slot, along with crack counts and a table that gives each pane its slot. Clear ties the
 * store to a model and a lender; AddBatch then files batches, DrawPartMarks draws them, and
 * EmptySlot, GiveUpFarthestSlot and ClearMarks hand them back. The batch counts of the store and
 * of each part and kind must follow the stored pointers, because the choice of a slot to give up
 * relies on them.
 */
#include "vehicles/bodies/MarkStore.h"

#include "render/services/QuadBatch.h"
#include "vehicles/VehicleModelResource.h"
#include "vehicles/VehicleResourceLender.h"
#include "vehicles/bodies/VehicleDrawTarget.h"

#include <algorithm>
#include <cstring>

namespace
{
// Any pane kind other than 0 counts as a window.
int32_t KindOfPane(const VehicleGlassPane& pane)
{
    return pane.m_kind == 0 ? MarkStore::EPaneKind_LampCover : MarkStore::EPaneKind_Window;
}

bool IsKind(int32_t kind)
{
    return kind >= 0 && kind < MarkStore::kPaneKinds;
}

bool IsSlot(int32_t slot)
{
    return slot >= 0 && slot < MarkStore::kSlots;
}
} // namespace

// Forgets held batches without returning them, so a store in use needs ClearMarks first, while its
// old lender is still set. Panes past kMaxPanes are left out of the count and so never get a slot.
void MarkStore::Clear(const VehicleModelResource* model, VehicleResourceLender* lender)
{
    m_model = model;
    m_lender = lender;
    m_batchCount = 0;
    const uint32_t panes = model != nullptr && model->HasGlass() ? model->GetPaneCount() : 0u;
    m_paneCount = int32_t(std::min<uint32_t>(panes, kMaxPanes));
    std::memset(m_paneSlots, kUncracked, sizeof(m_paneSlots));
    for (PartMarks& part : m_parts)
        part = PartMarks{};
}

// Stores the translation of each rest matrix's inverse, which for a pure rotation and shift is
// minus each row's dot product with the shift: an unturned part with a shift of (1, 2, 3) gets
// (-1, -2, -3). Clear resets these positions, so this has to run after it.
void MarkStore::SetPartPositions(const Matrix44* restMatrices, int32_t count)
{
    const int32_t parts = std::min(count, kPartCount);
    for (int32_t i = 0; i < parts; ++i)
    {
        const Matrix44& rest = restMatrices[i];
        const Vector4& t = rest.m_rows[3];
        m_parts[i].m_restPosition =
            Vector4{-rest.m_rows[0].Dot3(t), -rest.m_rows[1].Dot3(t), -rest.m_rows[2].Dot3(t), 1.0f};
    }
}

// Leaves the counts alone; callers adjust them. Without a lender the pointer is simply dropped.
void MarkStore::ReturnBatch(KindSlots& slots, int32_t kind, int32_t slot)
{
    QuadBatch*& batch = slots.m_batches[slot];
    if (batch == nullptr)
        return;
    if (m_lender != nullptr)
        m_lender->ReturnMarkBatch(batch, kind);
    batch = nullptr;
}

// The slot should be empty: a batch already there would be overwritten without going back to the
// lender, and the counts would include it still.
void MarkStore::AddBatch(int32_t part, int32_t kind, int32_t slot, QuadBatch* batch)
{
    if (!IsPart(part) || !IsKind(kind) || !IsSlot(slot) || batch == nullptr)
        return;
    KindSlots& slots = m_parts[part].m_kinds[kind];
    slots.m_batches[slot] = batch;
    ++slots.m_batchCount;
    ++m_batchCount;
}

void MarkStore::EmptySlot(int32_t part, int32_t kind, int32_t slot)
{
    if (!IsPart(part) || !IsKind(kind) || !IsSlot(slot))
        return;
    KindSlots& slots = m_parts[part].m_kinds[kind];
    if (slots.m_batches[slot] != nullptr)
    {
        ReturnBatch(slots, kind, slot);
        --m_batchCount;
        --slots.m_batchCount;
    }
    slots.m_crackCounts[slot] = 0;
    if (m_model == nullptr || !m_model->HasGlass())
        return;
    const int32_t first = int32_t(m_model->GetFirstPane(uint32_t(part)));
    // The pane table is filled only up to m_paneCount, so a part's range is cut there.
    const int32_t end = std::min(int32_t(m_model->GetPaneEnd(uint32_t(part))), m_paneCount);
    for (int32_t pane = end - 1; pane >= first; --pane)
    {
        const VehicleGlassPane* const record = m_model->GetPane(uint32_t(pane));
        // Slot numbers are separate for each kind, so the kind has to match too; otherwise
        // emptying a window slot would also reset lamp covers that use the same number.
        if (record != nullptr && KindOfPane(*record) == kind && m_paneSlots[pane] == uint8_t(slot))
            m_paneSlots[pane] = kUncracked;
    }
}

// Entries land in the output at their own pane index, not from 0, and the rest of it is untouched.
// With 10 panes a range of 4 to 40 moves panes 4 to 9, and a reversed range moves none. Batches
// and crack counts stay as they are.
void MarkStore::TakePaneSlots(int32_t first, int32_t end, uint8_t (&out)[kMaxPanes])
{
    const int32_t from = std::clamp(first, 0, m_paneCount);
    const int32_t to = std::clamp(end, from, m_paneCount);
    std::copy(m_paneSlots + from, m_paneSlots + to, out + from);
    std::fill(m_paneSlots + from, m_paneSlots + to, kUncracked);
}

// Frees one slot in the part and kind farthest from the point, comparing squared distances; the
// matrix must bring rest positions into the point's space. On a tie the first pair found stays
// chosen. False means no slot was freed.
bool MarkStore::GiveUpFarthestSlot(const Vector4& point, const Matrix44& matrix)
{
    int32_t chosenPart = -1;
    int32_t chosenKind = 0;
    float farthest = 0.0f;
    for (int32_t part = 0; part < kPartCount; ++part)
        for (int32_t kind = 0; kind < kPaneKinds; ++kind)
        {
            if (m_parts[part].m_kinds[kind].m_batchCount == 0)
                continue;
            const Vector4 offset = matrix.TransformPoint(m_parts[part].m_restPosition).Subtract(point);
            const float distance = offset.Dot3(offset);
            if (chosenPart < 0 || distance > farthest)
            {
                chosenPart = part;
                chosenKind = kind;
                farthest = distance;
            }
        }
    if (chosenPart < 0)
        return false;
    const KindSlots& slots = m_parts[chosenPart].m_kinds[chosenKind];
    int32_t held = 0;
    for (int32_t slot = 0; slot < kSlots; ++slot)
    {
        // The count rises only for slots that hold a batch, so the loop stops at the last one
        // held: with batches in slots 0 and 1, slot 1 is emptied.
        if (slots.m_batches[slot] == nullptr || ++held != slots.m_batchCount)
            continue;
        EmptySlot(chosenPart, chosenKind, slot);
        return true;
    }
    return false;
}

int32_t MarkStore::GetCrackTotal() const
{
    int32_t total = 0;
    for (const PartMarks& part : m_parts)
        for (const KindSlots& slots : part.m_kinds)
            for (const uint8_t count : slots.m_crackCounts)
                total += count;
    return total;
}

// Model, lender and rest positions are kept, so new marks can be added without another Clear.
void MarkStore::ClearMarks()
{
    for (PartMarks& part : m_parts)
        for (int32_t kind = 0; kind < kPaneKinds; ++kind)
        {
            KindSlots& slots = part.m_kinds[kind];
            for (int32_t slot = 0; slot < kSlots; ++slot)
            {
                slots.m_crackCounts[slot] = 0;
                ReturnBatch(slots, kind, slot);
            }
            // Counts of batches no longer held would send a later give-up to a pair holding nothing.
            slots.m_batchCount = 0;
        }
    m_batchCount = 0;
    std::memset(m_paneSlots, kUncracked, sizeof(m_paneSlots));
}

void MarkStore::DrawPartMarks(int32_t part, VehicleDrawTarget& view, const Matrix44& world, bool windowsToo) const
{
    if (!IsPart(part))
        return;
    // Without windows the loop covers kind 0 alone.
    const int32_t kinds = windowsToo ? kPaneKinds : 1;
    for (int32_t kind = 0; kind < kinds; ++kind)
        for (QuadBatch* const batch : m_parts[part].m_kinds[kind].m_batches)
            if (batch != nullptr)
                view.DrawQuadBatch(*batch, world);
}
