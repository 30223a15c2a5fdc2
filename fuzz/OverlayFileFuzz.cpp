// Fuzz target: one overlay file (".BIN") read as the overlay set finishes its load, then the HUD
// items built over it, updated and drawn with the set. Whatever the file holds, a damaged file
// leaves the set empty, the items stay within the file, every text stays ended and drawing reads
// nothing outside the set.
#include "fuzz/FuzzCheck.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "render/core/RenderView.h"
#include "ui/hud/OverlayParts.h"
#include "ui/hud/OverlaySet.h"

#include <cmath>
#include <cstring>

namespace
{
bool Ended(const char* text, size_t capacity)
{
    return std::memchr(text, 0, capacity) != nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OverlaySet set;
    EOverlayFileFault fault = EOverlayFileFault_None;
    const bool read = set.ReadImage(data, size, &fault);
    Check(read == (fault == EOverlayFileFault_None));
    if (!read)
        Check(set.GetCount() == 0 && set.FindItem(0) == nullptr);
    Check(uint64_t(set.GetCount()) * OverlayItem::kRecordBytes <= size);
    Check(std::isfinite(set.GetReferenceWidth()) && set.GetReferenceWidth() > 1.0f);
    Check(std::isfinite(set.GetReferenceHeight()) && set.GetReferenceHeight() > 1.0f);
    for (int32_t i = 0; i < set.GetCount(); ++i)
    {
        const OverlayItem& item = set.GetItem(i);
        Check(item.m_kind >= EOverlayKind_Sprite && item.m_kind <= EOverlayKind_RotatedSprite);
        Check(Ended(item.GetText(), OverlayItem::kTextBytes));
        for (uint32_t a = 0; a < OverlayItem::kArgumentCount; ++a)
            Check(!item.Argument(a).IsText() && item.Argument(a).GetNumber() == 0);
        // An item of a negative id is drawn but never looked up.
        const OverlayItem* const found = set.FindItem(item.m_id);
        Check(item.m_id < 0 ? found == nullptr : found != nullptr && found->m_id == item.m_id);
    }
    RenderView view(RenderView::kTypeMain);
    if (OverlayHudItems* items = CreateObjectOfType<OverlayHudItems>(EObjectType_HudItemSet))
    {
        items->Build(set);
        for (int frame = 0; frame < 3; ++frame)
        {
            items->Update();
            items->Draw(view, frame == 2);
        }
        items->Release();
        DeleteObject(items);
    }
    for (int32_t group = -1; group <= OverlaySet::kGroupCount; ++group)
        set.SetGroupAlpha(group, 0.5f);
    set.Draw(view);
    return 0;
}
