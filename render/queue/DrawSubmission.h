#pragma once

#include "render/device/RenderFlags.h"
#include "render/services/DrawRequest.h"
#include "render/effects/EffectKey.h"
#include "render/effects/GeometryRecord.h"

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>
#include <initializer_list>

class DrawSubmitter;
class ParameterSet;
class RendererState;
class RendererTweakables;
class RenderParameterBlock;
class RenderQueue;
class ResourceRegistry;
class ViewParameters;
struct DrawSubmitModel;
struct MaterialParameterSet;
struct MaterialPassBlock;
struct ParameterSetList;
struct PrimitiveGroup;
struct RenderMaterial;
struct RenderPacket;
struct TransformBlock;

/// A pre-transformed vertex of screen geometry (24 bytes).
struct ScreenVertex
{
    float m_position[3];
    uint32_t m_colour; ///< 8-bit ARGB
    float m_u;
    float m_v;
};
static_assert(sizeof(ScreenVertex) == 24, "a screen vertex is 24 bytes");

/// Where draw submission finds the geometry that particle and dynamic draws name by handle.
class DrawGeometrySource
{
public:
    virtual ~DrawGeometrySource() = default;
    /// A particle system's geometry, its own material key and whether it draws lines; false when
    /// the handle names none or it has no primitives.
    virtual bool GetParticleGeometry(uint32_t handle, GeometryRecord& out, uint32_t& materialKey, bool& lines) = 0;
    /// A dynamic buffer's geometry and material key; false when the handle names none or it holds
    /// no primitives.
    virtual bool GetDynamicGeometry(uint32_t handle, GeometryRecord& out, uint32_t& materialKey) = 0;
    /// Hands screen vertices to the buffer the handle names and answers the geometry that draws
    /// them; false when the handle names no buffer or it takes none of them.
    virtual bool TakeScreenVertices(uint32_t handle, const ScreenVertex* vertices, uint32_t count,
                                    GeometryRecord& out) = 0;
};

/// What submission reads and writes outside its view. Process() gives the process's objects.
struct DrawSubmissionServices
{
    RenderQueue* m_queue = nullptr;
    ResourceRegistry* m_registry = nullptr;
    const RendererTweakables* m_tweakables = nullptr;
    const RenderParameterBlock* m_parameters = nullptr;
    RendererState* m_state = nullptr;         ///< the shader time and the materials of texture keys
    DrawGeometrySource* m_geometry = nullptr; ///< null: particle, dynamic and screen draws draw nothing

    static DrawSubmissionServices Process();
};

/// Turns a view's accepted draws into render packets with their parameter sets and queues them, one
/// entry per primitive group and material pass. The view's lighting, fog, camera and environment
/// reach every packet through eight shared sets made at the start of the view's frame and filled at
/// its end, so a packet references them instead of copying their values. Main thread only.
class DrawSubmission
{
public:
    /// The shared sets, in the order a frame makes them.
    enum ESharedSet : uint32_t
    {
        ESharedSet_Camera,
        ESharedSet_Lit,
        ESharedSet_FullBright,
        ESharedSet_Empty,
        ESharedSet_IdentityEnvironment,
        ESharedSet_SunEnvironment,
        ESharedSet_DefaultUv,
        ESharedSet_Projector,
        ESharedSet_Count,
    };

    /// Beyond this depth a model is drawn once a frame (skipped by the shadow re-draw), world units.
    static constexpr float kDrawOnceDepth = 20.0f;
    /// Beyond this depth a character is drawn once a frame and a model casts no shadow volume.
    static constexpr float kFarShadowDepth = 40.0f;
    /// How far a shadow volume is pushed along the shadow direction: models, then instances and characters.
    static constexpr float kModelShadowOffset = 0.1f;
    static constexpr float kInstanceShadowOffset = 0.2f;
    /// Material pass of the stencil shadow volumes.
    static constexpr uint32_t kShadowPass = 4;
    /// Render flag OR-ed into the third state word of the records particle, dynamic and sprite draws
    /// rekey: they draw two-sided.
    static constexpr uint32_t kRekeyedFlag = RenderFlag::kTwoSided;
    /// The key of a plain sprite, which names no picture (the flat quads behind text): its corners'
    /// colours drawn untextured.
    static constexpr uint32_t kPlainSpriteKey = 0;
    /// Instanced draws reuse the per-object set while values differ by less than this.
    static constexpr float kReuseTolerance = 1.1920929e-7f;
    /// Particle clocks wrap here, seconds.
    static constexpr float kParticleTimeWrap = 32767.0f;

    DrawSubmission(DrawSubmitter& submitter, ViewParameters& view,
                   const DrawSubmissionServices& services = DrawSubmissionServices::Process());
    DrawSubmission(const DrawSubmission&) = delete;
    DrawSubmission& operator=(const DrawSubmission&) = delete;

    /// Makes the eight shared sets from the frame arena and zeroes the frame's counters.
    void BeginFrame();
    /// Fills the shared sets from the view's lighting, fog, camera and environment.
    void EndFrame();

    /// A static or generic model; `light` may be null.
    void DrawModel(const DrawRequest& request, const DrawLightInstance* light, const DrawSubmitModel* model);
    /// A model of an instance list; `transform` (shared by consecutive instances) and `light` may be null.
    void DrawInstance(const DrawRequest& request, const TransformBlock* transform, const DrawLightInstance* light,
                      const DrawSubmitModel* model);
    /// A character with bone matrices; `light` may be null.
    void DrawSkinned(const DrawRequestExtended& request, const DrawLightInstance* light, const DrawSubmitModel* model);
    /// The stencil shadow volume of a model, pushed `offset` along the shadow; `bones` may be null.
    void DrawShadow(const DrawRequest& request, const DrawSubmitModel* model, float offset, const Matrix44* bones,
                    uint32_t boneCount);
    /// A particle system resource.
    void DrawParticles(const ParticleDrawRequest& request);
    /// Geometry a dynamic buffer holds. The light record is not read: dynamic geometry is lit full bright.
    void DrawDynamic(const DrawRequest& request, const DrawLightInstance* light);

    /// Screen sprites whose vertices the buffer under `target` takes in; a sprite that names a picture
    /// the renderer does not hold draws nothing.
    void DrawSprite(const SpriteDrawRequest& request, uint32_t target);
    /// A screen polygon whose vertices the buffer under `handle` takes in, drawn by the sprite runs.
    void SubmitByHandle(const PolygonDrawRequest& request, uint32_t handle);

    /// The Transform block shared by the instances of one matrix.
    void FillInstanceTransform(TransformBlock& block, const DrawRequest& request, const DrawSubmitModel* model,
                               uint32_t flags) const;
    /// Distance from the camera to the position, less the model's radius bound when there is a model.
    float ComputeDepth(const DrawSubmitModel* model, const Vector4& position) const;
    /// How far the model's shadow volume reaches from the position.
    float ExtrusionLength(const Vector4& position, const DrawSubmitModel& model) const;
    /// The world-to-environment-map frame looking along the view's directional light.
    Matrix44 EnvMapMatrix() const;
    /// The texture scroll of a material at a frame: 0 for a material that does not scroll.
    float ScrollPhase(const MaterialParameterSet& material, uint32_t frame) const;
    /// A one-variant material in the frame arena drawing with `key`, whose record takes its states
    /// from `texture` (the plain untextured states without one) and whose list gets a set naming the
    /// texture; null when the arena is exhausted.
    MaterialParameterSet* MakeTextureMaterial(ParameterSetList& list, uint32_t frame, const RenderMaterial* texture,
                                              EffectKey key, uint64_t textureKey);

    /// Replaces the objects submission reads and writes (a view's submission starts with the process's).
    void SetServices(const DrawSubmissionServices& services) { m_services = services; }
    ParameterSet* GetSharedSet(ESharedSet set) const { return m_shared[set]; }
    uint32_t GetPacketsCreated() const { return m_packetsCreated; }
    uint32_t GetEffectSwitches() const { return m_effectSwitches; }
    void CountEffectSwitch() { ++m_effectSwitches; }

private:
    // Frame and packet set-up (DrawSubmission.cpp).
    /// The lighting and fog of a shared set: the view's, or the full-bright level.
    void AddLighting(ParameterSet& set, bool fullBright) const;
    RenderPacket* NewPacket(uint32_t pass);
    /// The preamble every draw shares: a packet for `pass` at `frame` and `depth` that references
    /// the shared sets in the order given; null when the frame has no packet memory left.
    RenderPacket* BeginPacket(uint32_t pass, uint32_t frame, float depth, std::initializer_list<ESharedSet> shared);
    void AddShared(RenderPacket& packet, ESharedSet set);
    /// "g_ObjectToWorld" and "g_ObjectToScreen" of a world matrix.
    void SetObjectMatrices(ParameterSet& set, const Matrix44& world) const;
    /// The material parameter set the registry holds under `key`, or null.
    MaterialParameterSet* FindMaterial(uint32_t key) const;
    /// Queues a frame copy of `geometry` drawn with `material` and notes that the view drew;
    /// nothing when there is no material or the frame arena is exhausted.
    void SubmitGeometryCopy(RenderPacket& packet, const GeometryRecord& geometry, MaterialParameterSet* material);

    // Model draws (DrawSubmissionModels.cpp).
    /// Drops the instance set remembered for reuse: it belongs to an earlier view or frame.
    static void ForgetLastInstance();
    /// The request's flags, low detail turned into high detail where the settings ask for it.
    uint32_t ModelDrawFlags(const DrawRequest& request) const;
    void AddVertexLighting(RenderPacket& packet, ParameterSet& set, const DrawSubmitModel& model);
    /// The light instance's values, when there is a light that lights.
    static void AddLightInstance(RenderPacket& packet, ParameterSet& set, const DrawLightInstance* light);
    void ExpandModel(RenderPacket& packet, uint32_t flags, const DrawSubmitModel& model);
    /// Queues the template for one group, or a copy with the bin's lighting and scroll.
    void QueueGroup(RenderPacket& packet, const PrimitiveGroup& group);
    /// With "draw untextured" on, the white default material in the bin for a main-pass packet
    /// (a copy in frame memory); else null.
    const RenderMaterial* UntexturedMaterial(const RenderPacket& packet, uint32_t bin) const;
    void AddTreeLighting(RenderPacket& packet, ParameterSetList& sets, const ParameterSetList& from, bool walls);

    // Particle, dynamic and screen draws (DrawSubmissionParticlesSprites.cpp).
    /// Rekeys the pass records of a material for the simple effects.
    static void RekeyRecord(MaterialPassBlock& record, EffectKey key);
    /// MakeTextureMaterial with the texture the renderer state holds under `textureKey`.
    MaterialParameterSet* MakeMaterialForTexture(ParameterSetList& list, uint32_t frame, uint32_t textureKey,
                                                 EffectKey key);
    /// Whether a sprite's key names a picture (a texture group and index below the reserved
    /// handles); a plain sprite's key names none.
    static bool NamesPicture(uint32_t materialKey);
    /// The sprite material of the request's key at its frame, or null when the renderer holds none.
    const RenderMaterial* FindSpritePicture(const SpriteDrawRequest& request) const;
    /// The material of sprites whose key names no material: `sprite` (the key's sprite material),
    /// drawing the texture that material names (the screen capture's own texture for the capture's
    /// handle), or untextured for a plain sprite; null when the arena is exhausted.
    MaterialParameterSet* MakeSpriteMaterial(ParameterSetList& list, const SpriteDrawRequest& request,
                                             const RenderMaterial* sprite, EffectKey key);
    /// The one-variant material of MakeTextureMaterial without its texture set.
    static MaterialParameterSet* MakeOneVariantMaterial(const RenderMaterial* texture, EffectKey key);

    // Settings (DrawSubmission.cpp).
    float AmbientBias() const;
    float FullBrightLevel() const;
    bool IsNightTime() const;
    int32_t Tweakable(int32_t index) const;

    DrawSubmitter& m_submitter;
    ViewParameters& m_view;
    DrawSubmissionServices m_services;
    ParameterSet* m_shared[ESharedSet_Count] = {};
    DrawRequest m_lastRequest{}; ///< the most recent instanced request, for reusing its set
    uint32_t m_packetsCreated = 0;
    uint32_t m_effectSwitches = 0;
};
