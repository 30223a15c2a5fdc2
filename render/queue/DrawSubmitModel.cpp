/*
 * Builds the compact view of a submodel that draw submission reads, either from a container or
 * from a render handle. The view keeps pointers handed out by the container instead of copies, so
 * it must not outlive that data.
 */
#include "render/queue/DrawSubmitModel.h"

#include "render/resources/ModelContainer.h"
#include "render/core/RendererState.h"
#include "render/resources/Submodel.h"

bool MakeDrawSubmitModel(ModelContainer& container, uint32_t submodel, DrawSubmitModel& out)
{
    const ModelSubmodel* const record = container.GetModelSubmodel(submodel);
    if (record == nullptr)
        return false;
    DrawSubmitModel model;
    model.m_box = record;
    model.m_type = record->m_type;
    model.m_lightingKind = record->m_lightingKind;
    const float* const scale = record->m_vertexScale;
    // A scale whose x, y and z are all 0 keeps the default of 1, since it would collapse the model
    // to a point. w is not tested: {0, 0, 0, 5} counts as no scale.
    if (scale[0] != 0.0f || scale[1] != 0.0f || scale[2] != 0.0f)
        model.m_vertexScale = {scale[0], scale[1], scale[2], scale[3]};
    for (uint32_t list = 0; list < ModelFormat::kDrawListCount; ++list)
    {
        DrawSubmitList& target = model.m_lists[list];
        target.m_flagMask = record->m_listMasks[list];
        target.m_entries = container.GetData().GetDrawEntries(submodel, list, target.m_entryCount);
    }
    model.m_groupCount = container.GetGroupCount();
    model.m_groups = model.m_groupCount != 0 ? container.GetGroup(0) : nullptr;
    out = model;
    return true;
}

bool ResolveDrawSubmitModel(RendererState& state, uint32_t handle, DrawSubmitModel& out)
{
    // The cast gives null both for no container and for one of another kind.
    auto* const container = dynamic_cast<ModelContainer*>(state.GetContainer(handle));
    return container != nullptr && MakeDrawSubmitModel(*container, RenderHandle::Low(handle), out);
}
