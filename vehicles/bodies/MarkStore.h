#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class QuadBatch;
class VehicleDrawTarget;
class VehicleModelResource;
class VehicleResourceLender;

/// The glass-crack marks of one vehicle: which mark slot each cracked pane went into and, per part
/// and pane kind, eight slots of up to 16 cracks each with the quad batch that holds their quads.
/// Borrowed from the vehicle system on the first crack; its batches are borrowed as slots fill.
class MarkStore
{
public:
    static constexpr int32_t kPartCount = 20;
    static constexpr int32_t kPaneKinds = 2;
    static constexpr int32_t kSlots = 8;
    static constexpr int32_t kMaxCracksPerSlot = 16;
    static constexpr int32_t kMaxPanes = 800;
    static constexpr uint8_t kUncracked = 255;

    /// Pane kinds; their batches come from the mark batch group of the same number.
    enum EPaneKind : int32_t
    {
        EPaneKind_LampCover = 0,
        EPaneKind_Window = 1,
    };

    struct KindSlots
    {
        uint8_t m_crackCounts[kSlots] = {};
        QuadBatch* m_batches[kSlots] = {};
        int32_t m_batchCount = 0;
    };
    struct PartMarks
    {
        /// The translation of the inverse of the part's rest matrix.
        Vector4 m_restPosition{0.0f, 0.0f, 0.0f, 1.0f};
        KindSlots m_kinds[kPaneKinds];
        /// The side damages the part's marks were last laid at.
        float m_builtA = 0.0f;
        float m_builtB = 0.0f;
    };

    /// Empty: no marks, no batches, every pane uncracked; bound to a model's glass table (its pane
    /// count, at most 800) and to the lender its batches go back to.
    void Clear(const VehicleModelResource* model, VehicleResourceLender* lender);
    /// Stores each part's rest position, the translation of the inverse of its rest matrix (at most 20).
    void SetPartPositions(const Matrix44* restMatrices, int32_t count);
    /// Gives back the slot's batch and forgets its cracks and the panes in it.
    void EmptySlot(int32_t part, int32_t kind, int32_t slot);
    /// Empties the last held slot of the part and kind farthest from the point (positions carried
    /// by the matrix); false when no batch is held.
    bool GiveUpFarthestSlot(const Vector4& point, const Matrix44& matrix);
    /// The cracks of every part, kind and slot.
    int32_t GetCrackTotal() const;
    /// Every crack count and batch count 0, every batch given back, every pane uncracked.
    void ClearMarks();
    /// Draws the part's lamp-cover batches and, when asked, its window batches, in slot order.
    void DrawPartMarks(int32_t part, VehicleDrawTarget& view, const Matrix44& world, bool windowsToo) const;

    int32_t GetBatchCount() const { return m_batchCount; }
    int32_t GetPaneCount() const { return m_paneCount; }
    /// The mark slot of a pane, or kUncracked (also for a pane beyond the store).
    uint8_t GetPaneSlot(int32_t pane) const { return IsPane(pane) ? m_paneSlots[pane] : kUncracked; }
    /// Copies the mark slots of the panes from `first` to `end` (end excluded) into the same places
    /// of `out` and makes those panes uncracked; places of panes beyond the store are left as they
    /// are.
    void TakePaneSlots(int32_t first, int32_t end, uint8_t (&out)[kMaxPanes]);
    void SetPaneSlot(int32_t pane, uint8_t slot)
    {
        if (IsPane(pane))
            m_paneSlots[pane] = slot;
    }
    bool IsPane(int32_t pane) const { return pane >= 0 && pane < m_paneCount; }
    PartMarks& GetPart(int32_t part) { return m_parts[part]; }
    const PartMarks& GetPart(int32_t part) const { return m_parts[part]; }
    static bool IsPart(int32_t part) { return part >= 0 && part < kPartCount; }
    /// Counts a batch taken into a slot.
    void AddBatch(int32_t part, int32_t kind, int32_t slot, QuadBatch* batch);
    const VehicleModelResource* GetModel() const { return m_model; }

private:
    void ReturnBatch(KindSlots& slots, int32_t kind, int32_t slot);

    int32_t m_batchCount = 0;
    int32_t m_paneCount = 0;
    uint8_t m_paneSlots[kMaxPanes] = {};
    PartMarks m_parts[kPartCount];
    const VehicleModelResource* m_model = nullptr;
    VehicleResourceLender* m_lender = nullptr;
};
