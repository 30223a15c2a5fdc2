/*
 * Culls the draw requests a view is given and passes the survivors to the view's submission. A
 * model request goes through an accept test or the batch cull, then ResolveModel, then one of the
 * submission's draw calls; polygons, sprites, particles and dynamic geometry go on without a cull
 * test. Handles resolve through the renderer state stored by Initialise, so before it and after
 * Release model requests are dropped. The views share one pair of dynamic containers and two
 * process-wide counters. Within a frame the camera and field of view must be set before
 * SetOccluderSet, which derives the culler's eye and frustum from them.
 */
#include "render/core/RenderView.h"

#include "render/services/DrawRequest.h"
#include "render/services/DrawRequestBatch.h"
#include "render/queue/DrawSubmitModel.h"
#include "render/device/FrameArena.h"
#include "render/resources/ModelMaterial.h"
#include "render/effects/PacketComponent.h"
#include "render/resources/RenderContainerBuffer.h"
#include "render/core/RenderHandleTables.h"
#include "render/core/Renderer.h"
#include "render/core/RendererState.h"
#include "render/services/VisibilityCuller.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
/// Views alive (initialised and not yet released) and type-0 views constructed and not destroyed.
uint32_t g_liveViews = 0;
// Follows construction and destruction, not Initialise and Release, so a main view that was never
// initialised still counts here.
uint32_t g_mainViews = 0;

/// The dynamic vertex and index containers all views share: made by the first live view, freed
/// with the last.
struct SharedDynamicContainers
{
    // The two ids are the high words of RenderView::kDynamicVertexHandle (0x08010000) and
    // kDynamicIndexHandle (0x08020000). Change them together, or the handles no longer lead to
    // these containers.
    static constexpr int32_t kVertexContainerId = 0x0801;
    static constexpr int32_t kIndexContainerId = 0x0802;
    // Four corners for each of 1500 quads, 6000 elements, to go with the quad list topology chosen
    // in CreateSharedContainers.
    static constexpr uint32_t kVertexElements = 4 * 1500;
    // As a triangle list, 600 elements make 200 triangles.
    static constexpr uint32_t kIndexElements = 600;
    static constexpr uint32_t kStride = 24;         ///< bytes
    static constexpr uint32_t kVertexFormat = 5;

    std::unique_ptr<BufferContainer> m_vertices;
    std::unique_ptr<BufferContainer> m_indices;
    // The state the containers were made with. It is kept here because the release is started by
    // whichever view goes last and takes no state of its own.
    RendererState* m_state = nullptr;
};
SharedDynamicContainers g_shared;

// Answers a container even when Create fails, so a shared container that is not null may still be
// unregistered.
std::unique_ptr<BufferContainer> MakeSharedContainer(RendererState& state, int32_t id, uint32_t elements,
                                                     uint32_t topology)
{
    auto container = std::make_unique<BufferContainer>(state);
    BufferContainerDesc desc;
    desc.m_containerId = id;
    desc.m_submodelCount = 1;
    desc.m_elementCount = elements;
    desc.m_topology = topology;
    desc.m_handleKey = BufferContainer::kSharedHandleKey;
    // Without buffers (no device yet) the container stays unregistered: handles into it resolve
    // to nothing and their draws are dropped.
    if (container->Create(desc, SharedDynamicContainers::kStride, SharedDynamicContainers::kVertexFormat, true))
        state.RegisterContainer(*container);
    return container;
}

void CreateSharedContainers(RendererState& state)
{
    g_shared.m_state = &state;
    g_shared.m_vertices = MakeSharedContainer(state, SharedDynamicContainers::kVertexContainerId,
                                              SharedDynamicContainers::kVertexElements, EBufferTopology_QuadList);
    g_shared.m_indices = MakeSharedContainer(state, SharedDynamicContainers::kIndexContainerId,
                                             SharedDynamicContainers::kIndexElements, EBufferTopology_TriangleList);
}

// Each container leaves the state's table before it is destroyed; the other way round the table
// would still name a dead object. UnregisterContainer is also called for a container whose Create
// failed and which was therefore not registered.
void ReleaseSharedContainers()
{
    for (std::unique_ptr<BufferContainer>* container : {&g_shared.m_vertices, &g_shared.m_indices})
    {
        if (*container != nullptr && g_shared.m_state != nullptr)
            g_shared.m_state->UnregisterContainer(**container);
        container->reset();
    }
    g_shared.m_state = nullptr;
}

// A vector close to zero has no usable direction, so it comes back unchanged instead of being
// divided by its tiny length. Callers can therefore receive a result that is not of unit length.
Vector4 Normalised3(const Vector4& v)
{
    Vector4 n = v;
    if (!n.IsNearlyZero3())
        n.SetNormalised3();
    return n;
}
} // namespace

// The count is compared before it is raised: with two main views alive it reads 2, so the third
// gets the post-processing. Because the destructor lowers the count, the position is among the
// views alive now, not among all ever made. The lock is copied into the record at once so that
// both start with the same value.
RenderView::RenderView(uint32_t type) : m_type(type)
{
    if (m_type == kTypeMain)
    {
        if (g_mainViews == kPostProcessedMainViewIndex)
            m_parameters.SetPostProcessing(true);
        ++g_mainViews;
    }
    m_parameters.SetTargetSize(kInitialTargetWidth, kInitialTargetHeight);
    m_parameters.SetLightingLock(m_lightingLock);
}

// Release has to run here, while the submitter is still alive, because the state knows the view by
// that submitter. Called from a destructor, the virtual Release resolves to this class's version,
// so a derived class must undo its own part in its own destructor.
RenderView::~RenderView()
{
    if (m_type == kTypeMain && g_mainViews > 0)
        --g_mainViews;
    m_drawHook = nullptr;
    Release();
}

void RenderView::Initialise(RendererState& state)
{
    m_dynamicVertexHandle = kDynamicVertexHandle;
    m_dynamicIndexHandle = kDynamicIndexHandle;
    // The live flag lets a second Initialise register again without counting the view twice. A
    // double count would keep the shared containers alive after the last view had gone.
    if (!m_live)
    {
        m_live = true;
        if (g_liveViews++ == 0)
            CreateSharedContainers(state);
    }
    m_state = &state;
    state.RegisterView(m_submitter, m_parameters, m_type);
}

void RenderView::Release()
{
    // Both parts are guarded, so a repeated call, such as an explicit Release followed by the
    // destructor, does nothing the second time. Without the live flag the unsigned counter would
    // fall too far and could wrap.
    if (m_live)
    {
        m_live = false;
        if (--g_liveViews == 0)
            ReleaseSharedContainers();
    }
    if (m_state != nullptr)
        m_state->UnregisterView(m_submitter);
    m_state = nullptr;
}

// The reset does not depend on the hook, so the first view clears the shared containers even if it
// draws nothing itself. Pass firstView as true for one view a frame: a second reset would discard
// geometry that an earlier view had put there.
void RenderView::Render(const RenderViewport& viewport, bool firstView)
{
    // The first view of a frame starts the shared dynamic geometry again; later views append.
    if (firstView)
        for (BufferContainer* container : {g_shared.m_vertices.get(), g_shared.m_indices.get()})
            if (container != nullptr)
                container->Reset(0);
    if (m_drawHook != nullptr)
        m_drawHook->Draw(*this, viewport, firstView);
}

uint32_t RenderView::GetLiveViewCount()
{
    return g_liveViews;
}

uint32_t RenderView::GetMainViewCount()
{
    return g_mainViews;
}

BufferContainer* RenderView::GetSharedVertexContainer()
{
    return g_shared.m_vertices.get();
}

BufferContainer* RenderView::GetSharedIndexContainer()
{
    return g_shared.m_indices.get();
}

// A culler that is already set keeps the eye and frustum of the old camera; call SetOccluderSet
// again after moving the view.
void RenderView::SetCamera(const Matrix44& cameraToWorld)
{
    m_parameters.SetCamera(cameraToWorld);
    m_cameraSet = true;
}

// The lock is held twice: SetDirectionalLight tests the member, the record works from its own
// copy. Changing only one would let them disagree.
void RenderView::SetLightingLock(uint32_t lock)
{
    m_lightingLock = lock;
    m_parameters.SetLightingLock(lock);
}

// The caller's w is ignored and stored as 1. The lighting lock is not consulted, so the ambient
// colour can change while the directional light is held.
void RenderView::SetAmbientColour(const Vector4& colour)
{
    LightingBlock& lighting = m_parameters.GetLighting();
    lighting.m_ambientColour = colour;
    lighting.m_ambientColour.w = 1.0f;
}

void RenderView::SetDirectionalLight(const ViewLight& light, const Vector4* shadowDirection)
{
    // A new view starts with lock 3, so a directional light has no effect until SetLightingLock(0)
    // has been called.
    if (m_lightingLock != 0)
        return;
    m_parameters.SetDirectionalLight(light);
    // The fade colour is read back from the record, so it must follow SetDirectionalLight; placed
    // before it, it would pick up the previous light's colour.
    m_parameters.GetLighting().m_directionalFadeColour = m_parameters.GetDirectionalLight().m_colour;
    const Vector4 shadow = Normalised3(shadowDirection != nullptr ? *shadowDirection : light.m_direction);
    // The shadow block and the shadow axis are both made from the same normalised vector, so they
    // agree. IsSubmodelVisible later reads the direction from the shadow block and relies on its
    // unit length for the stretch distance.
    m_parameters.GetShadow().m_direction = shadow;
    m_shadowAxis = ShadowAxis::FromShadowDirection(shadow);
}

void RenderView::SetFog(const ViewFog& fog)
{
    ViewFogMaths::StoreFog(fog, m_parameters.GetFog());
}

void RenderView::SetDetailValue(float value)
{
    m_detailValue = value;
    // The submitter needs its own copy, because the post-processing reads the trail strength and
    // glow blend from there and not from the view.
    m_submitter.SetDetailValue(value);
}

void RenderView::AddShadowFocus(const Matrix44& focus)
{
    m_parameters.GetShadowFocus().Add(focus);
    // The projector is aimed from the collected frames, so the update has to come after the new
    // one is added.
    m_parameters.UpdateProjector();
}

// Multiplies the point as a row vector: each matrix row is scaled by one component and the rows
// are summed. The division by w gives -1 to 1 across the screen, which is then mapped to 0 to 1
// with y flipped. For x 5, y 5 and w 10 the result is 0.75 across and 0.25 down. Only x and y are
// divided; the sign of w is lost in them, so a caller that must tell front from behind has to look
// at the returned w.
Vector4 RenderView::Project(const Vector4& point) const
{
    const Matrix44& m = m_parameters.GetCamera().m_worldToScreen;
    Vector4 p = m.m_rows[0].Scale(point.x);
    p.AddInPlace(m.m_rows[1].Scale(point.y));
    p.AddInPlace(m.m_rows[2].Scale(point.z));
    p.AddInPlace(m.m_rows[3].Scale(point.w));
    // A point in the camera's own plane (w 0) has no place on the screen; it comes out infinite.
    return {(p.x / p.w + 1.0f) * 0.5f, (1.0f - p.y / p.w) * 0.5f, p.z, p.w};
}

// Stores the pointer without taking ownership, so the culler must outlive its use here or be
// replaced by null. The field of view is the horizontal angle: the half height is the half width
// divided by the aspect. With 90 degrees and an aspect of 4/3, h is 0.51 and v is 0.3825.
void RenderView::SetOccluderSet(VisibilityCuller* culler)
{
    m_occluders = culler;
    if (culler == nullptr)
        return;
    const float halfTangent = std::tan(GetFieldOfView() * 0.5f);
    const float h = halfTangent * kNearRectangleDepth;
    const float v = halfTangent / GetAspect() * kNearRectangleDepth;
    const Matrix44& camera = GetCameraMatrix();
    // Row 3 of the camera matrix holds its position. The culler is reset at this eye first and
    // given the near rectangle afterwards, so the rectangle is the first shape it receives. The
    // camera looks along its negative z axis, hence the negative depth of the corners.
    const Vector4 eye{camera.m_rows[3].x, camera.m_rows[3].y, camera.m_rows[3].z, 1.0f};
    culler->Reset(eye);
    // Outline order round the rectangle.
    const Vector4 a0 = camera.TransformPoint({-h, -v, -kNearRectangleDepth, 1.0f});
    const Vector4 a1 = camera.TransformPoint({h, -v, -kNearRectangleDepth, 1.0f});
    const Vector4 a2 = camera.TransformPoint({h, v, -kNearRectangleDepth, 1.0f});
    const Vector4 a3 = camera.TransformPoint({-h, v, -kNearRectangleDepth, 1.0f});
    culler->AddOccluder(a0, a1, a2, a3);
}

// Needs a culler: the callers test m_occluders for null first. The mask matters only to the clip
// volumes; the occluder test does not take it.
bool RenderView::PassesOccluders(const Vector4 (&corners)[8], uint32_t mask, bool testClipVolumes) const
{
    if (testClipVolumes && m_occluders->IsBoxOutsideClipVolumes(corners, mask))
        return false;
    return !m_occluders->IsBoxOccluded(corners);
}

bool RenderView::TestBounds(const Vector4 (&corners)[8], bool useOccluders, bool testClipVolumes,
                            uint32_t mask) const
{
    if (m_occluders == nullptr)
        return true;
    if (!m_occluders->IsBoxInFrustum(corners))
        return false;
    // Without occluders the clip volumes are skipped too, so testClipVolumes and the mask have no
    // effect then.
    if (!useOccluders)
        return true;
    return PassesOccluders(corners, mask, testClipVolumes);
}

void RenderView::TransformCorners(const RenderSubmodel& submodel, const Matrix44& world, Vector4 (&out)[8])
{
    for (int i = 0; i < 8; ++i)
    {
        const float* c = submodel.m_boxCorners[i];
        out[i] = world.TransformPoint({c[0], c[1], c[2], 1.0f});
        // The box tests get plain points, so w is set to 1 whatever the transform left in it.
        out[i].w = 1.0f;
    }
}

// Works in two steps: the box itself is tested first, and only if that fails and a shadow matters
// is a larger box tested that also covers the shadow. A null submodel is never visible, even when
// there is no culler to ask.
bool RenderView::IsSubmodelVisible(const RenderSubmodel* submodel, const Matrix44& world, uint32_t mask,
                                   bool shadowTest) const
{
    if (submodel == nullptr)
        return false;
    if (m_occluders == nullptr)
        return true;
    Vector4 corners[8];
    TransformCorners(*submodel, world, corners);
    const bool useOccluders = GetOccluderSwitch();
    if (m_occluders->IsBoxInFrustum(corners) && (!useOccluders || PassesOccluders(corners, mask, true)))
        return true;
    if (!shadowTest)
        return false;

    // The box stretched along the shadow it casts: the bounds of its corners and their shifted copies.
    const Vector4 shift = m_parameters.GetShadow().m_direction.Negate3().Scale3(kShadowTestExtension);
    // The shift runs against the stored direction. For a direction of (0, 1, 0) it is (0, -25, 0),
    // so a box from y 0 to 2 grows to y -25 to 2. Starting from a real corner keeps the bounds
    // right wherever the box lies; starting from zero would pull the origin into them.
    Vector4 low = corners[0];
    Vector4 high = corners[0];
    for (const Vector4& corner : corners)
    {
        const Vector4 moved = corner.Add3(shift);
        for (int axis = 0; axis < 3; ++axis)
        {
            low[axis] = std::min({low[axis], corner[axis], moved[axis]});
            high[axis] = std::max({high[axis], corner[axis], moved[axis]});
        }
    }
    Vector4 extended[8];
    // Each bit of i picks the high or low side of one axis: i = 5 (binary 101) gives high x, low
    // y, high z.
    for (int i = 0; i < 8; ++i)
        extended[i] = {(i & 1) != 0 ? high.x : low.x, (i & 2) != 0 ? high.y : low.y, (i & 4) != 0 ? high.z : low.z, 1.0f};
    // The clip volumes are left out of this second test, so a model that one of them held out can
    // still count for its shadow.
    return m_occluders->IsBoxInFrustum(extended) && (!useOccluders || !m_occluders->IsBoxOccluded(extended));
}

bool RenderView::IsModelVisible(const Matrix44& world, uint32_t handle, uint32_t mask) const
{
    const RenderSubmodel* submodel = m_state != nullptr ? m_state->GetSubmodel(handle) : nullptr;
    return IsSubmodelVisible(submodel, world, mask, true);
}

bool RenderView::AcceptModelRequest(const DrawRequest& request) const
{
    if (request.m_flags == 0)
        return false;
    const RenderSubmodel* submodel = m_state != nullptr ? m_state->GetSubmodel(request.m_handle) : nullptr;
    if (submodel == nullptr)
        return false;
    // The handle has already been looked up, so kNoCulling spares a request the box test but not
    // the need for a submodel.
    if ((request.m_flags & DrawRequestFlags::kNoCulling) != 0)
        return true;
    return IsSubmodelVisible(submodel, request.m_world, request.m_occluderMask,
                             (request.m_flags & DrawRequestFlags::kCastShadow) != 0);
}

// Flags of 0 do not end the request here; they merely mean that it is culled without the shadow
// test.
bool RenderView::AcceptExtendedRequest(const DrawRequestExtended& request) const
{
    const RenderSubmodel* submodel = m_state != nullptr ? m_state->GetSubmodel(request.m_handle) : nullptr;
    if (submodel == nullptr)
        return false;
    if ((request.m_flags & DrawRequestFlags::kNoCulling) != 0)
        return true;
    return IsSubmodelVisible(submodel, request.m_world, request.m_occluderMask,
                             (request.m_flags & DrawRequestFlags::kCastShadow) != 0);
}

// Requests are changed in place: one that survives only for its shadow loses flags in the caller's
// own array, so handing in the same array again starts from the reduced flags.
uint32_t RenderView::CullModelBatch(DrawRequest* requests, uint32_t count, size_t strideBytes, bool keepUnculled,
                                    DrawRequestBatch& batch) const
{
    auto* bytes = reinterpret_cast<uint8_t*>(requests);
    const bool useOccluders = GetOccluderSwitch();
    for (uint32_t i = 0; i < count; ++i)
    {
        // Steps by bytes, not by the size of DrawRequest, so requests can sit inside larger
        // records: at a stride of 176, request 2 starts at byte 352.
        DrawRequest& request = *reinterpret_cast<DrawRequest*>(bytes + size_t(i) * strideBytes);
        if (request.m_flags == 0)
            continue;
        const RenderSubmodel* submodel = m_state != nullptr ? m_state->GetSubmodel(request.m_handle) : nullptr;
        if (submodel == nullptr)
            continue;
        if ((request.m_flags & DrawRequestFlags::kNoCulling) == 0)
        {
            // This differs from IsSubmodelVisible, which lets everything through when there is no
            // culler. Here the caller decides, and DrawModelArray asks for such requests to be
            // dropped.
            if (m_occluders == nullptr)
            {
                if (!keepUnculled)
                    continue;
            }
            else
            {
                Vector4 corners[8];
                TransformCorners(*submodel, request.m_world, corners);
                const bool visible = m_occluders->IsBoxInFrustum(corners)
                                  && (!useOccluders || PassesOccluders(corners, request.m_occluderMask, true));
                if (!visible)
                {
                    // Out of view, it may still cast a shadow into it: only the shadow is drawn.
                    if ((request.m_flags & DrawRequestFlags::kCastShadow) == 0)
                        continue;
                    // Clears the bits of the mask and leaves the rest: 0xC3F becomes 0x820. The
                    // box is not stretched along the shadow as in IsSubmodelVisible, so a shadow
                    // caster out of view stays however far away it is, unless no flag is left.
                    request.m_flags &= ~kShadowOnlyClearedFlags;
                    if (request.m_flags == 0)
                        continue;
                }
            }
        }
        batch.Keep(request);
    }
    return batch.Finish();
}

// Without a state the answer is false and `out` is left untouched, so read it only after true.
bool RenderView::ResolveModel(uint32_t handle, DrawSubmitModel& out) const
{
    return m_state != nullptr && ResolveDrawSubmitModel(*m_state, handle, out);
}

void RenderView::DrawModel(const DrawRequest& request)
{
    DrawSubmitModel model;
    // The accept test comes first, so culled requests cost no resolve. The model lives on the
    // stack and its pointer is good only until the submission's call returns.
    if (AcceptModelRequest(request) && ResolveModel(request.m_handle, model))
        m_submission.DrawModel(request, nullptr, &model);
}

void RenderView::DrawModelLit(const DrawRequest& request, const DrawLightInstance& light)
{
    DrawSubmitModel model;
    if (AcceptModelRequest(request) && ResolveModel(request.m_handle, model))
        m_submission.DrawModel(request, &light, &model);
}

void RenderView::DrawExtendedModel(const DrawRequestExtended& request)
{
    DrawSubmitModel model;
    if (AcceptExtendedRequest(request) && ResolveModel(request.m_handle, model))
        m_submission.DrawSkinned(request, nullptr, &model);
}

void RenderView::DrawExtendedModelLit(const DrawRequestExtended& request, const DrawLightInstance& light)
{
    DrawSubmitModel model;
    if (AcceptExtendedRequest(request) && ResolveModel(request.m_handle, model))
        m_submission.DrawSkinned(request, &light, &model);
}

// CullModelBatch has already judged these requests, so they are not culled again. One whose model
// does not resolve is left out here, although the batch has counted it.
void RenderView::BatchSink::HandOn(const DrawRequest* const* requests, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        DrawSubmitModel model;
        if (m_view.ResolveModel(requests[i]->m_handle, model))
            m_view.m_submission.DrawModel(*requests[i], nullptr, &model);
    }
}

uint32_t RenderView::DrawBatch(DrawRequest* requests, uint32_t count, size_t strideBytes, bool keepUnculled)
{
    BatchSink sink(*this);
    DrawRequestBatch batch(sink);
    // The batch refers to the sink, so the sink is declared first and destroyed last.
    return CullModelBatch(requests, count, strideBytes, keepUnculled, batch);
}

uint32_t RenderView::DrawModelArray(DrawRequest* requests, uint32_t count)
{
    return DrawBatch(requests, count, kBatchStride, false);
}

uint32_t RenderView::DrawModelArrayUnculled(DrawRequest* requests, uint32_t count)
{
    return DrawBatch(requests, count, kUnculledBatchStride, true);
}

// Note the order: DrawInstance takes the transform before the colour block, the reverse of this
// method's parameters.
void RenderView::DrawModelWithBlock(const DrawRequest& request, const DrawLightInstance* colourBlock,
                                    const TransformBlock* transform)
{
    DrawSubmitModel model;
    if (AcceptModelRequest(request) && ResolveModel(request.m_handle, model))
        m_submission.DrawInstance(request, transform, colourBlock, &model);
}

// Blocks are shared only within a run of equal matrix indices: the indices 0, 0, 1, 0 build three
// blocks, not two. Sort the records by matrix to save arena space.
void RenderView::DrawSet(const RenderInstanceSet& set, bool coloured)
{
    if (set.m_records == nullptr)
        return;
    const TransformBlock* transform = nullptr;
    int32_t transformIndex = RenderInstanceRecord::kNoMatrix;
    for (uint32_t i = 0; i < set.m_recordCount; ++i)
    {
        const RenderInstanceRecord& record = set.m_records[i];
        // Records of one matrix follow each other; they share the block built for the first of them.
        if (i == 0 || record.m_matrixIndex != transformIndex)
        {
            transformIndex = record.m_matrixIndex;
            transform = nullptr;
            // A negative or too large index, a missing matrix table or a full arena leaves the
            // transform null, and the record is still submitted without a shared block.
            if (transformIndex >= 0 && set.m_matrices != nullptr && uint32_t(transformIndex) < set.m_matrixCount)
            {
                auto* const block = static_cast<TransformBlock*>(
                    FrameArena::Instance().Allocate(sizeof(TransformBlock), alignof(TransformBlock)));
                if (block != nullptr)
                {
                    // The copy takes the set's matrix as its world, but the draw below culls with
                    // the record's own m_world, so both must place the model alike. Handle and
                    // flags come from the first record of the run, and the block built from them
                    // serves the whole run.
                    DrawRequest placed = record.m_request;
                    placed.m_world = set.m_matrices[transformIndex];
                    DrawSubmitModel model;
                    const bool resolved = ResolveModel(record.m_request.m_handle, model);
                    m_submission.FillInstanceTransform(*block, placed, resolved ? &model : nullptr,
                                                       record.m_request.m_flags);
                    transform = block;
                }
            }
        }
        const DrawLightInstance* colour = set.m_colourBlock;
        // A coloured set does not fall back to the set's single block: an index past the table
        // gives null.
        if (coloured)
            colour = set.m_colourBlocks != nullptr && record.m_colourIndex < set.m_colourBlockCount
                         ? &set.m_colourBlocks[record.m_colourIndex]
                         : nullptr;
        DrawModelWithBlock(record.m_request, colour, transform);
    }
}

void RenderView::DrawInstanceSetColoured(const RenderInstanceSet& set)
{
    DrawSet(set, true);
}

void RenderView::DrawInstanceSet(const RenderInstanceSet& set)
{
    DrawSet(set, false);
}

// Only the low byte is read as the type, so 0xFFFF0105 and 0xFFFF0005 give the same bin. The
// result lies in the same range as the input, so convert a handle once only; a second pass would
// take the bin for a material type.
uint32_t RenderView::BinOnlyHandle(uint32_t handle)
{
    if (RenderHandle::High(handle) != RenderHandle::kBinOnly)
        return handle;
    const uint32_t materialType = handle & 0xFFu;
    return (RenderHandle::kBinOnly << 16) | RenderBinForMaterial(materialType, false);
}

void RenderView::DrawPolygon(const PolygonDrawRequest& request)
{
    // The copy keeps the caller's request on its material type, so it can be submitted again
    // without being converted twice.
    PolygonDrawRequest binned = request;
    binned.m_textureHandle = BinOnlyHandle(request.m_textureHandle);
    m_submission.SubmitByHandle(binned, m_dynamicIndexHandle);
}

void RenderView::DrawDynamicPrimitive(const SpriteDrawRequest& request)
{
    SpriteDrawRequest binned = request;
    binned.m_materialKey = BinOnlyHandle(request.m_materialKey);
    // The handle is 0 until Initialise has set it.
    m_submission.DrawSprite(binned, m_dynamicVertexHandle);
}

void RenderView::DrawSprites(const SpriteDrawRequest& request, uint32_t container)
{
    // The geometry source finds the container and drops the sprites when the handle names none.
    SpriteDrawRequest binned = request;
    binned.m_materialKey = BinOnlyHandle(request.m_materialKey);
    m_submission.DrawSprite(binned, container);
}

// Goes straight to the submission: neither the culler nor the bin conversion is applied.
void RenderView::DrawParticles(const ParticleDrawRequest& request)
{
    m_submission.DrawParticles(request);
}

// Such a request must not pass through AcceptModelRequest, which would read the count as flag
// bits: 6 vertices would look like bits 1 and 2.
void RenderView::DrawDynamic(const DrawRequest& request)
{
    // The flags word of a dynamic request is its vertex count.
    if (request.m_flags != 0)
        m_submission.DrawDynamic(request, nullptr);
}

void RenderView::DrawDynamicUnlit(const DrawRequest& request)
{
    if (request.m_flags != 0)
        m_submission.DrawDynamic(request, nullptr);
}

void RenderView::DrawDynamic(const DrawRequestLit& request)
{
    // Here too the flags word is the vertex count, and 0 draws nothing. The light is passed by its
    // address inside the caller's request.
    if (request.m_flags != 0)
        m_submission.DrawDynamic(request.GetRequest(), &request.m_light);
}
