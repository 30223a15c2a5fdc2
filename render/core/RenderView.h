#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "render/services/DrawRequest.h"
#include "render/services/DrawRequestBatch.h"
#include "render/queue/DrawSubmission.h"
#include "render/core/ViewFog.h"
#include "render/core/ViewLighting.h"
#include "render/core/ViewParameters.h"

#include <cstddef>
#include <cstdint>

class BufferContainer;
class DrawRequestBatch;
class RendererState;
class RenderView;
class VisibilityCuller;
struct DrawLightInstance;
struct DrawRequest;
struct DrawRequestExtended;
struct ParticleDrawRequest;
struct PolygonDrawRequest;
struct SpriteDrawRequest;
struct DrawSubmitModel;
struct TransformBlock;
struct RenderSubmodel;

/// The full-target rectangle the renderer hands to every view, pixels, with its depth range.
struct RenderViewport
{
    uint32_t m_x = 0;
    uint32_t m_y = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    float m_minZ = 0.0f;
    float m_maxZ = 1.0f;
};

/// One model of an instance set (144 bytes): its request, the index of its colour block in the
/// set's block table and the index of its matrix in the set's matrix table (kNoMatrix: none).
struct RenderInstanceRecord
{
    static constexpr int32_t kNoMatrix = -1;

    DrawRequest m_request{};
    uint32_t m_colourIndex = 0;
    int32_t m_matrixIndex = kNoMatrix;
    uint32_t m_padding[2] = {};
};
static_assert(sizeof(RenderInstanceRecord) == 144, "an instance record is 144 bytes");

/// Many placements of models drawn through the instanced model draw. Consecutive records of one
/// matrix index share the transform block built from that matrix.
struct RenderInstanceSet
{
    const RenderInstanceRecord* m_records = nullptr;
    uint32_t m_recordCount = 0;
    const DrawLightInstance* m_colourBlocks = nullptr;   ///< indexed by the records (coloured sets)
    uint32_t m_colourBlockCount = 0;
    const DrawLightInstance* m_colourBlock = nullptr;    ///< the whole set's block (plain sets); may be null
    const Matrix44* m_matrices = nullptr;
    uint32_t m_matrixCount = 0;
};

/// What a view draws each frame: called from the view's Render with the renderer's viewport and
/// whether the view is the first one the frame met. The owner sets the camera, lights and fog there
/// and hands the view its draw requests.
class RenderViewDrawHook
{
public:
    virtual ~RenderViewDrawHook() = default;
    virtual void Draw(RenderView& view, const RenderViewport& viewport, bool firstView) = 0;
};

/// The part of a view that collects its draw requests during a frame.
class DrawSubmitter
{
public:
    /// The id of a submitter that holds no view id.
    static constexpr uint32_t kNoViewId = 0xFFFFFFFFu;

    virtual ~DrawSubmitter() = default;

    virtual void BeginFrame() {}
    virtual void EndFrame() {}
    /// Once per frame after every view has submitted: a view that has drawn takes the frame's
    /// global lighting and appends its post-process command groups.
    virtual void PrepareFrame(ViewParameters& parameters);
    /// Forgets what the previous frame drew (the drew flag).
    void Reset() { m_drew = false; }

    uint32_t GetViewId() const { return m_viewId; }
    void SetViewId(uint32_t id) { m_viewId = id; }
    uint32_t GetViewType() const { return m_viewType; }
    void SetViewType(uint32_t type) { m_viewType = type; }
    bool GetDrew() const { return m_drew; }
    void SetDrew(bool drew) { m_drew = drew; }
    /// The view's detail value: the trail strength and glow blend of its post-processing.
    float GetDetailValue() const { return m_detailValue; }
    void SetDetailValue(float value) { m_detailValue = value; }

private:
    uint32_t m_viewId = kNoViewId;
    uint32_t m_viewType = 0;
    float m_detailValue = 0.0f;
    bool m_drew = false;
};

/// One camera drawing into one render target. Registered with the renderer state under a view id
/// (0-255) while initialised; carries the camera, viewport, field of view, lights and fog in its
/// record, decides which draw requests its culler lets through, and draws through its hook when
/// the frame renders it.
class RenderView
{
public:
    /// View types: 0 a main (world) view, 1 a screen view.
    static constexpr uint32_t kTypeMain = 0;
    static constexpr uint32_t kTypeScreen = 1;
    /// Handles of the dynamic vertex and index containers every view shares.
    static constexpr uint32_t kDynamicVertexHandle = 0x08010000u;
    static constexpr uint32_t kDynamicIndexHandle = 0x08020000u;
    /// The lighting lock a view starts with: its directional light stays until the owner unlocks it.
    static constexpr uint32_t kInitialLightingLock = 3;
    static constexpr float kInitialTargetWidth = 640.0f;    ///< pixels
    static constexpr float kInitialTargetHeight = 480.0f;   ///< pixels
    /// Distance beyond which a view draws nothing, world units.
    static constexpr float kFarLimit = 1000000.0f;
    /// How far a model's box is stretched along the shadow for the shadow test, world units.
    static constexpr float kShadowTestExtension = 25.0f;
    /// Depth of the near rectangle the frustum is built through, camera units, and its margin.
    static constexpr float kNearRectangleDepth = 0.51f;
    /// The number of type-0 views after which a new one gets the post-processing.
    static constexpr uint32_t kPostProcessedMainViewIndex = 2;

    explicit RenderView(uint32_t type);
    virtual ~RenderView();
    RenderView(const RenderView&) = delete;
    RenderView& operator=(const RenderView&) = delete;

    /// Registers the view with the state (the view keeps no id when all 256 are taken) and
    /// counts one more live view.
    virtual void Initialise(RendererState& state);
    /// Counts one fewer live view and unregisters the view.
    virtual void Release();
    /// Draws the view's frame through its hook (nothing without one).
    virtual void Render(const RenderViewport& viewport, bool firstView);
    /// Bracket Render inside the renderer's frame: the begin makes the view's shared parameter sets
    /// for the frame, the end fills them from the view's camera, lights and fog.
    void BeginFrame() { m_submission.BeginFrame(); }
    /// Fills the frame's shared sets and lets the record reach the ones that carry the sun.
    void EndFrame()
    {
        m_submission.EndFrame();
        m_parameters.SetLightingSets(m_submission.GetSharedSet(DrawSubmission::ESharedSet_Lit),
                                     m_submission.GetSharedSet(DrawSubmission::ESharedSet_FullBright));
    }

    /// The render target's size in pixels.
    void SetSize(uint32_t width, uint32_t height) { m_parameters.SetTargetSize(float(width), float(height)); }
    uint32_t GetWidth() const { return m_parameters.GetTargetWidth(); }
    uint32_t GetHeight() const { return m_parameters.GetTargetHeight(); }
    void SetDrawHook(RenderViewDrawHook* hook) { m_drawHook = hook; }
    RenderViewDrawHook* GetDrawHook() const { return m_drawHook; }
    uint32_t GetType() const { return m_type; }
    /// The view id, or DrawSubmitter::kNoViewId while unregistered.
    uint32_t GetId() const { return m_submitter.GetViewId(); }
    DrawSubmitter& GetSubmitter() { return m_submitter; }
    DrawSubmission& GetSubmission() { return m_submission; }
    ViewParameters& GetParameters() { return m_parameters; }
    const ViewParameters& GetParameters() const { return m_parameters; }

    // ---- Viewport and projection ----------------------------------------------------------------
    float GetFarLimit() const { return kFarLimit; }
    float GetViewportWidth() const { return m_parameters.GetViewportWidth(); }
    float GetViewportHeight() const { return m_parameters.GetViewportHeight(); }
    void SetViewportSize(float widthFraction, float heightFraction)
    {
        m_parameters.SetViewportSize(widthFraction, heightFraction);
    }
    float GetViewportX() const { return m_parameters.GetViewportX(); }
    float GetViewportY() const { return m_parameters.GetViewportY(); }
    void SetViewportOrigin(float xFraction, float yFraction) { m_parameters.SetViewportOrigin(xFraction, yFraction); }
    float GetFieldOfView() const { return m_parameters.GetFieldOfView(); }
    void SetFieldOfView(float radians) { m_parameters.SetFieldOfView(radians); }
    float GetAspect() const { return m_parameters.GetAspect(); }
    void SetAspect(float aspect) { m_parameters.SetAspect(aspect); }

    // ---- Camera, lights and fog -----------------------------------------------------------------
    const Matrix44& GetCameraMatrix() const { return m_parameters.GetCamera().m_cameraToWorld; }
    /// The camera-to-world frame; the record derives its matrices from it.
    void SetCamera(const Matrix44& cameraToWorld);
    bool IsCameraSet() const { return m_cameraSet; }
    void SetLightingLock(uint32_t lock);
    uint32_t GetLightingLock() const { return m_lightingLock; }
    void SetAmbientColour(const Vector4& colour);
    /// Ignored while the lighting lock is not 0. A null shadow direction casts along the light.
    void SetDirectionalLight(const ViewLight& light, const Vector4* shadowDirection);
    const ShadowAxis& GetShadowAxis() const { return m_shadowAxis; }
    /// Stores the fog with the view's adjustments (near + 28, far × 0.167, far value × 0.8).
    void SetFog(const ViewFog& fog);
    void SetDetailValue(float value);
    float GetDetailValue() const { return m_detailValue; }
    /// Adds a frame the projected light aims at this frame and re-aims it.
    void AddShadowFocus(const Matrix44& focus);
    /// A world point (w usually 1) on the screen: x and y as fractions (0.5, 0.5 the centre, y
    /// downwards), z and w as projected.
    Vector4 Project(const Vector4& point) const;

    // ---- Culling ----------------------------------------------------------------------------------
    /// The frame's culler (null: no culling). With one, it is reset at the camera and given the
    /// view's near rectangle as its frustum.
    void SetOccluderSet(VisibilityCuller* culler);
    VisibilityCuller* GetOccluderSet() const { return m_occluders; }
    /// Whether a box may be visible: no culler → true; outside the frustum → false; then, when
    /// occluders are used, false when clip volumes are tested and hold it out or an occluder hides it.
    bool TestBounds(const Vector4 (&corners)[8], bool useOccluders, bool testClipVolumes, uint32_t mask) const;
    /// The model cull test of a submodel placed by a world matrix: true when it may be visible.
    /// With the shadow test, a model outside the view still counts when its shadow may reach in.
    bool IsSubmodelVisible(const RenderSubmodel* submodel, const Matrix44& world, uint32_t mask,
                           bool shadowTest) const;

    /// The cull test of the submodel a handle names, with the shadow test: false when the handle
    /// names none (or the view is not initialised), true when it may be visible.
    bool IsModelVisible(const Matrix44& world, uint32_t handle, uint32_t mask) const;

    // ---- Draw requests ----------------------------------------------------------------------------
    /// Flags a batch request keeps when it survives only for its shadow.
    static constexpr uint32_t kShadowOnlyClearedFlags = 0x41F;

    /// Whether a model request goes on to the submitter: never with flags 0 or a handle that names
    /// no submodel; always with kNoCulling; otherwise when the model cull test passes (with the
    /// shadow test when the request casts a shadow).
    bool AcceptModelRequest(const DrawRequest& request) const;
    /// The same for a skinned model's request (its flags are not tested for 0).
    bool AcceptExtendedRequest(const DrawRequestExtended& request) const;
    /// Culls `count` requests lying `strideBytes` apart and keeps the survivors in the batch in their
    /// order of arrival; a request out of view that casts a shadow survives with kShadowOnlyClearedFlags
    /// cleared. Without a culler, requests without kNoCulling are dropped unless `keepUnculled`.
    /// Answers how many the batch handed on.
    uint32_t CullModelBatch(DrawRequest* requests, uint32_t count, size_t strideBytes, bool keepUnculled,
                            DrawRequestBatch& batch) const;

    /// A model request: culled as AcceptModelRequest, then drawn with the view's lights
    /// (DrawModelLit: also with the object's own light instance).
    void DrawModel(const DrawRequest& request);
    void DrawModelLit(const DrawRequest& request, const DrawLightInstance& light);
    /// `count` requests lying kBatchStride (DrawModelArrayUnculled: kUnculledBatchStride) bytes
    /// apart, culled as CullModelBatch; answers how many were drawn.
    uint32_t DrawModelArray(DrawRequest* requests, uint32_t count);
    uint32_t DrawModelArrayUnculled(DrawRequest* requests, uint32_t count);
    /// A skinned model's request, culled as AcceptExtendedRequest (DrawExtendedModelLit: with its
    /// own light instance).
    void DrawExtendedModel(const DrawRequestExtended& request);
    void DrawExtendedModelLit(const DrawRequestExtended& request, const DrawLightInstance& light);
    /// A model request culled as AcceptModelRequest and drawn through the instanced model draw with
    /// the colour block and shared transform block given (either may be null).
    void DrawModelWithBlock(const DrawRequest& request, const DrawLightInstance* colourBlock = nullptr,
                            const TransformBlock* transform = nullptr);
    /// Every record of the set through DrawModelWithBlock: the coloured form takes each record's
    /// colour block from the set's table, the plain form the set's one block.
    void DrawInstanceSetColoured(const RenderInstanceSet& set);
    void DrawInstanceSet(const RenderInstanceSet& set);

    /// A screen polygon through the shared dynamic index container. A texture handle in the
    /// bin-only range names a material type and is turned into the bin of that type.
    void DrawPolygon(const PolygonDrawRequest& request);
    /// Sprites through the shared dynamic vertex container, their material handled as DrawPolygon's.
    void DrawDynamicPrimitive(const SpriteDrawRequest& request);
    /// Sprites whose vertices the buffer container `container` takes in; nothing when it names none.
    void DrawSprites(const SpriteDrawRequest& request, uint32_t container);
    /// Geometry of a dynamic buffer; the request's flags word holds its vertex count (0: nothing).
    /// Dynamic geometry is lit full bright, so both forms draw alike.
    void DrawDynamic(const DrawRequest& request);
    void DrawDynamicUnlit(const DrawRequest& request);
    /// A lit dynamic request: its light block goes to the submission with it.
    void DrawDynamic(const DrawRequestLit& request);
    /// Every element of a particle system's range, drawn once this frame.
    void DrawParticles(const ParticleDrawRequest& request);
    /// A handle in the bin-only range (high word 0xFFFF) has a material type in its low byte: the
    /// bin-only handle of that type's render bin. Other handles come back as they are.
    static uint32_t BinOnlyHandle(uint32_t handle);

    /// Distances between the requests of the two batch draws, bytes.
    static constexpr size_t kBatchStride = 176;
    static constexpr size_t kUnculledBatchStride = 112;

    /// Views alive and type-0 views alive in the process.
    static uint32_t GetLiveViewCount();
    static uint32_t GetMainViewCount();
    /// The shared dynamic vertex and index containers (null while no view is live).
    static BufferContainer* GetSharedVertexContainer();
    static BufferContainer* GetSharedIndexContainer();

private:
    /// Hands the survivors of a batch draw to the submission's model draw.
    class BatchSink final : public DrawRequestBatchSink
    {
    public:
        explicit BatchSink(RenderView& view) : m_view(view) {}
        void HandOn(const DrawRequest* const* requests, uint32_t count) override;

    private:
        RenderView& m_view;
    };

    /// The submission's view of the model a handle names; false when it names none.
    bool ResolveModel(uint32_t handle, DrawSubmitModel& out) const;
    void DrawSet(const RenderInstanceSet& set, bool coloured);
    uint32_t DrawBatch(DrawRequest* requests, uint32_t count, size_t strideBytes, bool keepUnculled);
    /// The corners of the box after the world matrix.
    static void TransformCorners(const RenderSubmodel& submodel, const Matrix44& world, Vector4 (&out)[8]);
    bool PassesOccluders(const Vector4 (&corners)[8], uint32_t mask, bool testClipVolumes) const;

    uint32_t m_type;
    uint32_t m_dynamicVertexHandle = 0;
    uint32_t m_dynamicIndexHandle = 0;
    uint32_t m_lightingLock = kInitialLightingLock;
    float m_detailValue = 0.0f;
    bool m_cameraSet = false;
    bool m_live = false;
    ShadowAxis m_shadowAxis;
    RenderViewDrawHook* m_drawHook = nullptr;
    RendererState* m_state = nullptr;
    VisibilityCuller* m_occluders = nullptr;
    DrawSubmitter m_submitter;
    ViewParameters m_parameters;
    DrawSubmission m_submission{m_submitter, m_parameters};
};
