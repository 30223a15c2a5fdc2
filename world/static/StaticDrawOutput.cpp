/*
 * Forwards the static city's lit draws, batches and box tests to a render view, which must outlive
 * the output because only a reference is held.
 */
#include "world/static/StaticDrawOutput.h"

#include "render/core/RenderView.h"
#include "world/static/StaticBatchList.h"

void ViewDrawOutput::DrawLit(const DrawRequest& request, const DrawLightInstance& light)
{
    m_view.DrawModelLit(request, light);
}

void ViewDrawOutput::DrawBatch(StaticBatchRecord* records, uint32_t count)
{
    // The view gets only the first request's address, so its stride must match the whole record.
    static_assert(RenderView::kBatchStride == sizeof(StaticBatchRecord));
    m_view.DrawModelArray(&records[0].m_request, count);
}

bool ViewDrawOutput::IsBoxVisible(const Vector4 (&corners)[8])
{
    constexpr uint32_t kAllZones = 0xFFFFFFFFu;
    return m_view.TestBounds(corners, false, false, kAllZones);
}
