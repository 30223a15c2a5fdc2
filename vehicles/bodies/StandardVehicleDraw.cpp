/*
 * DrawTo is a chain of early exits: headlight beams first, then visibility, then the choice of a
 * draw mode, and only after that glows, blob shadow and models. The near modes go node by node
 * through a batch, while the far modes send one shell, or three for some wrecks, straight to the
 * target. m_drawFlags carries the chosen mode into the next frame, where it decides whether the
 * light trail continues. m_lampBlur is emptied at the start of a frame and filled only on the near
 * path, before DrawLamps reads it. Matrices work on row vectors, so the left factor of a product
 * applies first.
 */
#include "vehicles/bodies/StandardVehicle.h"

#include "core/app/timing/GameClock.h"

#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleObjectTypes.h"
#include "vehicles/VehicleResourceLender.h"
#include "vehicles/VehicleSetup.h"
#include "vehicles/bodies/ModelDrawBatch.h"
#include "vehicles/bodies/VehiclePartRecord.h"
#include "vehicles/bodies/VehiclePartRules.h"
#include "vehicles/bodies/VehicleDrawRules.h"
#include "vehicles/bodies/VehicleDrawServices.h"
#include "vehicles/bodies/VehicleDrawTarget.h"
#include "vehicles/bodies/VehicleLodSelect.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// How a standard vehicle puts itself on screen each frame: its detail mode by apparent size, its
// nodes (body shells, wheels, lamps), its lamp glows, beams and blob shadow.

namespace
{
// These bits are combined with the draw mode, which sits in the low bits of the same word. The
// lamp, wreck and shadow shell values already contain 0x100, and 0x120 is exactly 0x100 with the
// shadow bit 0x20.
constexpr uint32_t kFlagNoLodCull = 0x100;
constexpr uint32_t kFlagShadow = 0x20;
constexpr uint32_t kFlagAlpha = 0x80;
constexpr uint32_t kFlagLamp = 0x102;
constexpr uint32_t kFlagWreck = 0x104;
constexpr uint32_t kFlagShadowShell = 0x120;
constexpr uint32_t kPaintVariantBit = 1u << 25;
/// Draw modes 2 and 4: the vehicle was drawn in detail.
constexpr int32_t kDetailModeBits = 0x6;
/// The first copy of a lamp blur, as a share of the lamp's intensity.
constexpr float kBlurAlpha = 0.375f;
/// Part flag bit 0: the part is hidden.
constexpr uint32_t kPartHiddenBit = 0x1;
// Values of m_aiMode that DrawTo tests. 5, 2 and 4 end the draw early, 6 limits the detail level
// before it becomes a mode, and 1 and 3 replace the mode afterwards. Other values leave the choice
// to the apparent size.
constexpr int32_t kAiModeNothing = 5;
constexpr int32_t kAiModeBeamsOnly = 2;
constexpr int32_t kAiModeShadowOnly = 4;
constexpr int32_t kAiModeCapReduced = 6;
constexpr int32_t kAiModeFull = 1;
constexpr int32_t kAiModeFarthest = 3;
constexpr float kRadiusScale = 1.25f;
constexpr float kNearestSize = 100000.0f;
constexpr float kConeSlack = 1.4142135f;
constexpr float kShadowConeShare = 0.75f;
constexpr float kHalfTurn = 3.14159265f;
constexpr int32_t kSkipBoxTestValue = 217;
constexpr int32_t kDoubleBeaconValue = 218;
constexpr int32_t kFirstBeaconShapeValue = 287;
constexpr int32_t kFirstBeaconColourValue = 191;
constexpr float kBeaconSideOffset = 0.2f;
constexpr float kGlowSize = 1.5f;
constexpr float kGlowIntensity = 0.5f;
constexpr float kProjectorTilt = 0.1309f;
constexpr float kProjectorSpread = 0.8f;
constexpr float kProjectorReach = 20.0f;
constexpr float kShadowLift = 0.15f;
// Half sizes as shares of the box: a body 2 m wide and 4 m long gets a shadow 2.625 m across and
// 4.2 m long.
constexpr float kShadowHalfWidth = 0.65625f;
constexpr float kShadowHalfLength = 0.525f;
constexpr float kShadowAlpha = 0.5f;
/// A lamp quad reaches four times its width to either side: a beam as wide as the lamps stand apart
/// takes an eighth of that spacing.
constexpr float kBeamHalfWidthShare = 0.125f;

/// A vehicle's blob shadow on the frame: its right axis across, up axis as the normal, forward axis
/// along.
BlobShadowDesc VehicleShadowOf(const Matrix44& frame, float halfWidth, float halfLength)
{
    BlobShadowDesc shadow;
    shadow.m_axisA = frame.m_rows[0];
    shadow.m_normal = frame.m_rows[1];
    shadow.m_axisB = frame.m_rows[2];
    shadow.m_centre = frame.m_rows[3];
    shadow.m_halfLengthA = halfWidth;
    shadow.m_halfLengthB = halfLength;
    shadow.m_alpha = kShadowAlpha;
    shadow.m_kind = 1;
    return shadow;
}
// A ground height at or below this counts as no ground found, and the beam or shadow is left out.
constexpr float kNoGround = -500.0f;
constexpr uint16_t kShellIds[] = {37, 38, 39};

// Keep this in step with kShellIds: wrecks are drawn from that array, while shadows and shadow
// flags go by this test.
bool IsShell(uint16_t id)
{
    return id == 37 || id == 38 || id == 39;
}

// Even wheel numbers are the front ones, which GetGroundShadowFrame also relies on when it builds
// its axes.
bool IsFrontWheel(int32_t wheel)
{
    return wheel == 0 || wheel == 2;
}

// Sets four fields only. Alpha, damage and the extra bytes are left as they were, so a caller with
// a request of its own on the stack must fill them in.
DrawRequest& PrepareEntry(DrawRequest& entry, const Matrix44& world, const Vector4& tint, uint32_t handle, uint32_t flags)
{
    entry.m_world = world;
    entry.m_tint = tint;
    entry.m_handle = handle;
    entry.m_flags = flags;
    return entry;
}

} // namespace

void StandardVehicle::Draw(RenderView& view)
{
    RenderViewDrawTarget target(view);
    DrawTo(target);
}

void StandardVehicle::DrawTo(VehicleDrawTarget& view)
{
    // The light trail restarts when the vehicle was not drawn in detail last frame.
    if ((m_drawFlags & kDetailModeBits) == 0)
        m_lightTrail.Reset();
    // Cleared only after the test above has read last frame's mode. An early return below leaves
    // it at 0, which makes the next frame restart the trail.
    m_drawFlags = 0;
    m_lampBlur.m_count = 0;
    if (m_definition == nullptr || m_dynamics == nullptr)
        return;
    const VehicleDrawServices& services = VehicleDrawServices::Get();
    const MoodFlags& mood = *services.m_mood;
    // Drawn between the last two steps, where the camera is too.
    const GameClock* const clock = GameClock::Get();
    // The finite test has to come before the clamp, because a NaN would pass through std::clamp
    // unchanged. Without a usable clock the fraction is 1.
    const float fraction = clock != nullptr && std::isfinite(clock->m_interpolationFraction)
                               ? std::clamp(clock->m_interpolationFraction, 0.0f, 1.0f)
                               : 1.0f;
    Matrix44 world;
    m_dynamics->GetInterpolatedMatrix(world, fraction);
    // Runs before the first m_aiMode exit, so wheel effects are updated even for a vehicle that
    // then draws nothing.
    m_dynamics->UpdateWheelEffects(0, world);
    if (m_aiMode == kAiModeNothing)
        return;

    const int32_t leftLamp = m_definition->GetLightIndexOf50();
    const int32_t rightLamp = m_definition->GetLightIndexOf51();
    // The range test guards m_lights against a missing lamp, whose index is negative, and against
    // an index past the array.
    const auto lampLit = [this](int32_t record) {
        return record >= 0 && record < kLightCount && m_lights[record].m_on != 0 && m_lights[record].m_broken == 0;
    };
    if (m_wrecked == 0 && mood.GetVehicleHeadlightBeams())
    {
        // At this detail setting each lit lamp gets a projector of its own; otherwise both lamps
        // share one beam quad on the ground.
        if (m_drawLod == 1)
        {
            // Turns the up and forward axes by 0.1309 radians, about 7.5 degrees, around the
            // vehicle's right axis. Being the left factor, the tilt acts in the vehicle's own
            // frame, whichever way the vehicle points.
            Matrix44 tilt = Matrix44::Identity();
            tilt.m_rows[1] = {0.0f, std::cos(kProjectorTilt), -std::sin(kProjectorTilt), 0.0f};
            tilt.m_rows[2] = {0.0f, std::sin(kProjectorTilt), std::cos(kProjectorTilt), 0.0f};
            for (int32_t n = 0; n < 2; ++n)
            {
                const int32_t record = n == 0 ? leftLamp : rightLamp;
                // Both lamp numbers may lead to the same light, which must not be projected twice.
                if ((n == 1 && rightLamp == leftLamp) || !lampLit(record))
                    continue;
                Matrix44 projector = Matrix44::Multiply(tilt, world);
                // Only the rotation of the product is kept; the projector stands at the lamp, not
                // at the vehicle's origin.
                projector.m_rows[3] = world.TransformPoint(m_definition->GetLight(record).m_query.m_position);
                view.AddHeadlightProjector(projector, kProjectorSpread, kProjectorReach);
            }
        }
        else
        {
            AddHeadlightBeam(world, lampLit(leftLamp), &view, *m_definition, lampLit(rightLamp));
        }
    }
    if (m_aiMode == kAiModeBeamsOnly)
        return;
    if (m_aiMode == kAiModeShadowOnly)
    {
        if (mood.GetVehicleShadow())
            DrawShadowOnly(view, world);
        return;
    }

    // Visibility.
    const Matrix44& camera = view.GetCameraMatrix();
    // The camera looks along its negative third axis, so along is negative for a vehicle in front
    // and its negation below is the depth.
    const Vector4 d = world.m_rows[3].Subtract(camera.m_rows[3]);
    const float d2 = d.Dot3(d);
    const float fov = view.GetFieldOfView();
    const float radius = kRadiusScale * m_definition->GetBoundingRadius();
    const float along = camera.m_rows[2].Dot3(d);
    // The shadow may still be needed when the body is out of view. The first condition holds
    // within four scaled radii: a bounding radius of 2 m scales to 2.5 m and gives 10 m.
    const bool shadowWanted = mood.GetVehicleShadow() &&
                              (16.0f * radius * radius > d2 || along < -std::cos(kShadowConeShare * fov));
    // Within two radii the cone test is skipped, as the vehicle may surround the camera. A field
    // of view of half a turn or more is left out too, since the tangent of its half is no longer
    // usable.
    if (d2 > 4.0f * radius * radius && fov < kHalfTurn)
    {
        const float e = -along;
        // The cone's half width at the vehicle's depth, widened by the radius and then by the
        // slack. At depth 100, a field of view of 1 radian and radius 2.5 it is (54.6 + 2.5) *
        // 1.414, about 80.8. The next test compares its square with the squared distance from the
        // view axis, which saves a root.
        const float reach = (e * std::tan(fov * 0.5f) + radius) * kConeSlack;
        if (d2 - e * e > reach * reach)
        {
            if (shadowWanted)
                DrawShadowOnly(view, world);
            return;
        }
    }
    const HandlingBlock& handling = Handling();
    if (!handling.GetSwitch(kSkipBoxTestValue))
    {
        const Vector4& box = m_definition->GetBoxSize();
        const float top = m_definition->GetBoxTop();
        Vector4 corners[8];
        for (int32_t i = 0; i < 8; ++i)
        {
            // Bit 0 of i picks the side, bit 1 the top or bottom and bit 2 the end, so i = 5 is
            // the positive x, bottom, positive z corner. The box is centred in x and z, but hangs
            // down from its top in y.
            const Vector4 local{(i & 1) != 0 ? box.x * 0.5f : -box.x * 0.5f, (i & 2) != 0 ? top : top - box.y,
                                (i & 4) != 0 ? box.z * 0.5f : -box.z * 0.5f, 1.0f};
            corners[i] = world.TransformPoint(local);
        }
        if (!view.TestBounds(corners))
        {
            if (shadowWanted)
                DrawShadowOnly(view, world);
            return;
        }
    }

    // Draw mode.
    const float size = fov == 0.0f || d2 == 0.0f ? kNearestSize : radius / (std::sqrt(d2) * fov);
    // The size is the radius over distance times field of view: 2.5 m at 50 m with 1 radian gives
    // 0.05. A zero distance or field of view would divide by zero and uses the very large nearest
    // size instead.
    int32_t level = VehicleDrawRules::DetailLevel(handling, size);
    if (m_aiMode == kAiModeCapReduced)
        level = std::min(level, 1);
    // The cap above works on the level, the index into this table, so it must come before the
    // lookup; the two overrides below work on the mode itself.
    int32_t mode = VehicleDrawRules::kModeOfLevel[level];
    if (m_aiMode == kAiModeFull)
        mode = VehicleDrawRules::kModeFull;
    if (m_aiMode == kAiModeFarthest)
        mode = VehicleDrawRules::kModeFarthest;
    if (mode == VehicleDrawRules::kModeFull)
    {
        // Full detail needs a draw slot from the lender, and a refusal lowers the vehicle to the
        // reduced mode. The slot is asked for only after the overrides, so a vehicle drawn in
        // another mode takes none.
        VehicleResourceLender* const system = GetVehicleResourceLender();
        if (system != nullptr && !system->TakeDrawSlot())
            mode = VehicleDrawRules::kModeReduced;
    }
    m_drawFlags = mode;

    DrawGlowsAndShadow(view, world, mode, fraction);
    if (mode == VehicleDrawRules::kModeFar || mode == VehicleDrawRules::kModeFarthest)
    {
        DrawSingleModel(view, world, mode);
        return;
    }
    if (mood.GetVehicleLampBlurs())
    {
        // The trail is recorded relative to the camera, and DrawLampBlur multiplies each entry by
        // this frame's camera matrix to return to world space. The smear therefore shows movement
        // as the camera sees it.
        Matrix44 toCamera;
        toCamera.AssignAffineInverse(camera);
        m_lightTrail.Record(world, toCamera);
        // The lamps' copies are spread along the recent path, at most a metre of it.
        m_lampBlur.m_count = m_lightTrail.Build(m_lampBlur.m_entries, m_lightTrail.GetSpreadingStride());
        m_lampBlur.m_camera = camera;
        Vector4 toViewer = camera.m_rows[3].Subtract(world.m_rows[3]);
        // Three dot products with the vehicle's axes bring the direction into its own frame, where
        // the lamps' facing is judged.
        toViewer = Vector4{toViewer.Dot3(world.m_rows[0]), toViewer.Dot3(world.m_rows[1]), toViewer.Dot3(world.m_rows[2]), 0.0f};
        // A camera exactly at the vehicle's origin gives no direction, and normalising it would
        // divide by zero.
        if (!toViewer.IsNearlyZero3())
            toViewer.SetNormalised3();
        m_lampBlur.m_viewDirection = toViewer;
    }
    DrawVehicleNodes(world, uint32_t(mode) | kFlagNoLodCull, fraction, view, size);
}

// Adds lamp flares, then beacon glows, then the blob shadow. Flares and beacons are added in
// whatever mode was chosen; the shadow belongs to the full and reduced modes only.
void StandardVehicle::DrawGlowsAndShadow(VehicleDrawTarget& /*view*/, const Matrix44& world, int32_t mode, float fraction)
{
    const VehicleDrawServices& services = VehicleDrawServices::Get();
    const MoodFlags& mood = *services.m_mood;
    const HandlingBlock& handling = Handling();
    const int32_t leftLamp = m_definition->GetLightIndexOf50();
    const int32_t rightLamp = m_definition->GetLightIndexOf51();
    if (mood.GetVehicleHeadlightFlares() && m_wrecked == 0)
    {
        for (int32_t n = 0; n < 2; ++n)
        {
            const int32_t record = n == 0 ? leftLamp : rightLamp;
            // A definition with one light for both numbers gets one flare, not two on the same
            // spot.
            if (n == 1 && rightLamp == leftLamp)
                break;
            if (record < 0 || record >= kLightCount || m_lights[record].m_on == 0 || m_lights[record].m_broken != 0)
                continue;
            const Vector4 colour = services.m_time->GetGlowColour();
            services.m_glows->Add(world.TransformPoint(m_definition->GetLight(record).m_query.m_position),
                                  world.m_rows[2], kGlowSize, 0.0f,
                                  Vector4{colour.x, colour.y, colour.z, colour.w * kGlowIntensity});
        }
    }
    if (m_definition->HasLight80To83())
    {
        // The definition may list more lights than m_lights has records, so the smaller count
        // bounds the loop.
        const int32_t count = std::min(m_definition->GetLightCount(), kLightCount);
        const float shape[4] = {handling.GetFloat(kFirstBeaconShapeValue), handling.GetFloat(kFirstBeaconShapeValue + 1),
                                handling.GetFloat(kFirstBeaconShapeValue + 2), handling.GetFloat(kFirstBeaconShapeValue + 3)};
        for (int32_t i = 0; i < count; ++i)
        {
            const VehicleDefinition::Light& light = m_definition->GetLight(i);
            if (!VehicleDrawRules::IsSirenLamp(light.m_nodeId) || light.m_query.m_found == 0 || m_lights[i].m_on == 0 ||
                m_lights[i].m_broken != 0)
                continue;
            const Vector4 position = world.TransformPoint(light.m_query.m_position);
            // Each beacon has its own colour word, counted from node 80: node 82 reads value 191 +
            // 2 = 193.
            const Vector4 colour = VehicleDrawRules::ColourOfWord(handling.GetWord(kFirstBeaconColourValue + light.m_nodeId - 80));
            const float level = VehicleDrawRules::BeaconFlashLevel(light.m_nodeId, m_lightFlashPhase);
            if (handling.GetSwitch(kDoubleBeaconValue))
            {
                // The second glow takes its colour from value 192 whichever beacon is drawn. It
                // sits 0.2 to the negative side of the vehicle's right axis for node 80, and to
                // the positive side for the others.
                const Vector4 second = VehicleDrawRules::ColourOfWord(handling.GetWord(kFirstBeaconColourValue + 1));
                const float side = light.m_nodeId == 80 ? -kBeaconSideOffset : kBeaconSideOffset;
                const Vector4 beside = position.Add3(world.m_rows[0].Scale3(side));
                const Vector4 secondPosition{beside.x, beside.y, beside.z, 1.0f};
                services.m_glows->AddOriented(position, secondPosition, colour, second, level, shape[0], shape[1],
                                              shape[2], shape[3], true);
            }
            else
            {
                // A single beacon passes its position and colour twice, and the final false tells
                // the service that there is no second one.
                services.m_glows->AddOriented(position, position, colour, colour, level, shape[0], shape[1], shape[2],
                                              shape[3], false);
            }
        }
    }
    if (mode != VehicleDrawRules::kModeFull && mode != VehicleDrawRules::kModeReduced)
        return;
    if (!mood.GetVehicleBlobShadow())
        return;
    // With the ground shadow switch set (vehicle message 58) the shadow lies at the rest height
    // under the body; otherwise on the ground found under the wheels.
    if (m_drawFlagSwitch != 0)
    {
        AddBlobShadow(world, true, *m_definition);
        return;
    }
    Matrix44 frame;
    // On failure the frame may be partly written, so it must not be used. The frame is
    // interpolated by the same fraction as the body, which keeps the shadow under the wheels as
    // drawn.
    if (!GetGroundShadowFrame(world, frame, *m_dynamics, m_definition->GetDynamicsType() == EVehicleObjectType_MotorbikeDynamics,
                              m_definition->GetBoxSize().x, fraction, true))
        return;
    const float ground = VehicleDrawServices::QueryGroundHeight(frame.m_rows[3]);
    if (ground <= kNoGround)
        return;
    // The wheels give the shadow its position and tilt, but the height comes from the ground
    // query. The lift of 0.15 keeps it off the surface.
    frame.m_rows[3].y = ground + kShadowLift;
    services.m_effects->AddBlobShadow(VehicleShadowOf(frame, kShadowHalfWidth * m_definition->GetBoxSize().x,
                                                      kShadowHalfLength * m_definition->GetBoxSize().z));
}

// Stands in for the node walk at a distance. A wreck whose m_wreckShell is 0 shows each shell it
// has out of 37, 38 and 39, marked as burnt; otherwise shell 38 alone stands for the vehicle.
void StandardVehicle::DrawSingleModel(VehicleDrawTarget& view, const Matrix44& world, int32_t mode)
{
    const MoodFlags& mood = *VehicleDrawServices::Get().m_mood;
    const uint32_t modelId = m_definition->GetModelId();
    const VehicleModelResource& model = m_definition->GetModel();
    if (m_wrecked != 0 && m_wreckShell == 0)
    {
        for (const uint16_t id : kShellIds)
        {
            const VehicleModelNode* const node = model.GetNode(m_definition->FindNode(EVehicleNodeKind_BodyPart, id));
            if (node == nullptr)
                continue;
            DrawRequest request;
            PrepareEntry(request, world, m_tint, VehicleDrawRules::PackVehicleModelId(node->m_renderModel, modelId),
                         kFlagWreck);
            request.m_alpha = 1.0f;
            request.m_damage[0] = request.m_damage[1] = 0.0f;
            std::memset(request.m_extra, 0, sizeof(request.m_extra));
            // Must come after the memset, which would wipe it.
            request.m_extra[ModelDrawBatch::kBurntByte] = 1;
            view.DrawPlainModel(request);
        }
    }
    else if (const VehicleModelNode* const shell = model.GetNode(m_definition->FindNode(EVehicleNodeKind_BodyPart, 38)))
    {
        DrawRequest request;
        PrepareEntry(request, world, m_tint, VehicleDrawRules::PackVehicleModelId(shell->m_renderModel, modelId),
                     m_wrecked != 0 ? kFlagWreck : uint32_t(mode) | kFlagNoLodCull);
        request.m_alpha = 1.0f;
        request.m_damage[0] = request.m_damage[1] = 0.0f;
        std::memset(request.m_extra, 0, sizeof(request.m_extra));
        request.m_extra[ModelDrawBatch::kBurntByte] = m_wrecked;
        // Without the mood's permission the setup is value-initialised, so the request takes the
        // plain path unless a gathered setup reports itself valid.
        const VehicleLightSetup setup =
            mood.GetVehicleLitInstance() ? GatherVehicleLightSetup(world) : VehicleLightSetup{};
        if (setup.m_valid != 0)
            view.DrawLitModel(request, setup.m_light);
        else
            view.DrawPlainModel(request);
    }
    // In the farthest mode lamps are drawn only for vehicles with one of lights 80 to 83.
    if (mode != VehicleDrawRules::kModeFar && !m_definition->HasLight80To83())
        return;
    ModelDrawBatch batch;
    // There is no light setup for this batch. m_lampBlur is still empty on this path, so DrawLamps
    // adds no blur copies.
    batch.Begin(&view, nullptr, false, false);
    DrawLamps(batch, world);
    batch.Flush();
}

// Draws the vehicle in two rounds through one batch, first body parts and wheels, then lamps.
// Nodes are visited in model order, with each subtree directly after its root; the skipping below
// depends on that.
void StandardVehicle::DrawVehicleNodes(const Matrix44& world, uint32_t drawFlags, float fraction, VehicleDrawTarget& view,
                                       float /*apparentSize*/)
{
    const MoodFlags& mood = *VehicleDrawServices::Get().m_mood;
    // The batch is given this object's address, so it has to outlive the last Flush.
    const VehicleLightSetup setup = mood.GetVehicleLitInstance() ? GatherVehicleLightSetup(world) : VehicleLightSetup{};
    ModelDrawBatch batch;
    batch.Begin(&view, &setup, false, false);
    float drive[kDriveValueCount];
    // The 30 Hz values move a quarter of the way per world step.
    BlendDriveVisual(fraction * 0.25f + m_phase30, drive);
    const HandlingBlock& handling = Handling();
    // The blur level later becomes the frame of the wheel's request: wheels 0 and 2 use the front
    // spin, the others the driven spin.
    const int32_t frontBlur =
        VehicleDrawRules::WheelBlurLevel(handling, m_dynamics->GetFrontWheelSpin(), VehicleDrawRules::kBlurSpinScale);
    const int32_t drivenBlur =
        VehicleDrawRules::WheelBlurLevel(handling, m_dynamics->GetDrivenWheelSpin(), VehicleDrawRules::kBlurSpinScale);
    const uint32_t modelId = m_definition->GetModelId();
    const bool shadow = mood.GetVehicleShadow();
    const VehicleModelResource& model = m_definition->GetModel();
    const uint32_t count = model.GetNodeCount();
    // Damaged vehicles (part records or node poses held) and those with a setup record take their
    // node matrices from the poses, skip hidden and lost parts with their subtrees, and carry their
    // parts' damage and glass (an unbroken pane of tinted glass draws at the tinted level).
    const bool damaged = m_parts != nullptr || m_nodePoses != nullptr || m_setup != nullptr;
    const bool tintedGlass = m_setup != nullptr && m_setup->HasFittedBit(kTintedGlassFittedBit);
    int32_t paintNodes = 0;
    uint32_t skipUntil = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const VehicleModelNode& node = *model.GetNode(int32_t(i));
        if (i < skipUntil)
            continue;
        Matrix44 nodeWorld = world;
        const VehiclePartRecord* part = nullptr;
        if (damaged && node.m_kind == EVehicleNodeKind_BodyPart)
        {
            part = FindPart(PartSlotOfNode(node));
            // A part that is loose or beyond but still has a piece goes on being drawn here, at
            // its pose; without a piece there is nothing left to place.
            if (part != nullptr && ((part->m_flags & kPartHiddenBit) != 0 ||
                                    (part->m_state >= EPartState_Loose && part->m_piece == nullptr)))
            {
                // The subtree size includes the node itself: node 10 with size 4 resumes at node
                // 14. The minimum of 1 makes a size of 0 skip just this node.
                skipUntil = i + std::max<uint32_t>(1u, node.m_subtreeSize);
                continue;
            }
            Matrix44 deformation;
            GetNodeDeformation(int32_t(i), deformation);
            // An all-zero first and last row means that no pose is held for the node, which then
            // keeps the vehicle's matrix. Multiplying by it would collapse the node to a point. A
            // real pose is the left factor, since it acts in the vehicle's frame.
            if (!deformation.m_rows[3].IsZero() || !deformation.m_rows[0].IsZero())
                nodeWorld = Matrix44::Multiply(deformation, world);
        }
        // A node without a submodel (a model's undrawn first node) draws nothing; its subtree does.
        if (node.m_kind == EVehicleNodeKind_BodyPart && node.IsDrawn())
        {
            // The marked nodes are alternatives, of which one is drawn. The counter rises for each
            // marked node that gets this far, so with m_paintVariant 1 the first is passed over,
            // the second drawn and the rest passed over.
            if ((node.m_flags & kPaintVariantBit) != 0 && paintNodes++ != m_paintVariant)
                continue;
            // Among the body parts only the shells carry the shadow flag; the wheels get it
            // further down.
            const uint32_t flags = drawFlags | (shadow && IsShell(node.m_id) ? kFlagShadow : 0u);
            DrawRequest& entry = PrepareEntry(batch.NewEntry(), nodeWorld, m_tint,
                                              VehicleDrawRules::PackVehicleModelId(node.m_renderModel, modelId), flags);
            if (damaged)
            {
                const uint32_t glassLevel = part != nullptr ? uint32_t(part->m_glassLevel) : 0u;
                // Tinted glass replaces only level 0, so a pane that is already damaged keeps its
                // own level.
                entry.m_frame = glassLevel == 0 && tintedGlass ? kTintedGlassLevel : glassLevel;
            }
            if (part != nullptr)
            {
                // Side damage is passed on only for breakable parts, and clamped because the
                // stored amounts may lie outside 0 to 1.
                if (IsBreakablePart(node.m_kind, node.m_id, node.m_flags))
                {
                    entry.m_damage[0] = std::clamp(part->m_sideDamageA, 0.0f, 1.0f);
                    entry.m_damage[1] = std::clamp(part->m_sideDamageB, 0.0f, 1.0f);
                }
                entry.m_extra[ModelDrawBatch::kBurntByte] = m_wrecked;
            }
            // The marks go to the target directly, not through the batch, and use the posed matrix
            // so that they move with the part.
            DrawNodeMarks(int32_t(i), node, nodeWorld, view);
        }
        else if (node.m_kind == EVehicleNodeKind_Wheel)
        {
            const int32_t wheel = VehicleDefinition::WheelIndexOfNode(node.m_id);
            if (m_wheels[wheel].m_wheelLost != 0)
                continue;
            const bool front = IsFrontWheel(wheel);
            Matrix44 wheelWorld;
            // The wheel is placed from the blended drive values and the vehicle's matrix, not from
            // a body part's pose.
            ComputeWheelTransform(drive, int32_t(i), wheelWorld, world, Matrix44::Identity());
            DrawRequest& entry = PrepareEntry(batch.NewEntry(), wheelWorld, m_tint,
                                              VehicleDrawRules::PackVehicleModelId(node.m_renderModel, modelId),
                                              drawFlags | (shadow ? kFlagShadow : 0u));
            entry.m_frame = uint32_t(front ? frontBlur : drivenBlur);
        }
    }
    // Sends the bodies and wheels off before the first lamp entry is made. The same batch then
    // serves the lamps and needs a flush of its own.
    batch.Flush();
    DrawLamps(batch, world);
    batch.Flush();
}

// Adds an entry for each working lamp and also updates the lamp records: an unlit or broken lamp
// has its frame counter set to 0. Light i of the definition always pairs with m_lights[i].
void StandardVehicle::DrawLamps(ModelDrawBatch& batch, const Matrix44& world)
{
    const VehicleModelResource& model = m_definition->GetModel();
    const uint32_t modelId = m_definition->GetModelId();
    const int32_t count = std::min(m_definition->GetLightCount(), kLightCount);
    int32_t paintNodes = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const VehicleDefinition::Light& light = m_definition->GetLight(i);
        const VehicleModelNode* const node = model.GetNode(light.m_query.m_nodeIndex);
        if (node == nullptr)
            continue;
        // Stands before the test for unlit lamps on purpose: marked nodes are counted whether lit
        // or not, so switching a lamp cannot change which variant is chosen.
        if ((node->m_flags & kPaintVariantBit) != 0 && paintNodes++ != m_paintVariant)
            continue;
        SwitchedNode& record = m_lights[i];
        if (record.m_on == 0 || record.m_broken != 0)
        {
            record.m_frameCounter = 0.0f;
            continue;
        }
        DrawRequest& entry = PrepareEntry(batch.NewEntry(), world, m_tint,
                                          VehicleDrawRules::PackVehicleModelId(node->m_renderModel, modelId), kFlagLamp);
        entry.m_alpha = 1.0f;
        // The alpha flag is set only when the lamp is not at full strength, which leaves an
        // ordinary lit lamp opaque.
        if (record.m_intensity != 1.0f)
        {
            entry.m_alpha = record.m_intensity;
            entry.m_flags |= kFlagAlpha;
        }
        if (VehicleDrawRules::IsSirenLamp(light.m_nodeId))
        {
            // The flash level replaces the intensity set above; the two are not multiplied.
            entry.m_alpha = VehicleDrawRules::BeaconFlashLevel(light.m_nodeId, m_lightFlashPhase);
            entry.m_flags |= kFlagAlpha;
        }
        // Copies need a recorded path, a lamp of non-zero kind and a lamp that does not face away
        // from the viewer.
        if (m_lampBlur.m_count > 0 && record.m_kind != 0 &&
            !VehicleDrawRules::IsLampFacingAway(m_lampBlur.m_viewDirection, light.m_nodeId))
        {
            // Copied by value because DrawLampBlur asks the batch for new entries, after which the
            // reference may no longer point at this lamp.
            const DrawRequest lamp = entry;
            DrawLampBlur(batch, lamp, entry.m_alpha);
            record.m_frameCounter += 1.0f;
        }
    }
}

void StandardVehicle::DrawLampBlur(ModelDrawBatch& batch, const DrawRequest& lamp, float intensity)
{
    // The lamp's geometry lies in the vehicle's frame: each copy stands where the vehicle stood.
    const int32_t count = m_lampBlur.m_count;
    // The copies fade evenly along the path. For intensity 1 and three copies the alphas are
    // 0.375, 0.25 and 0.125, so even the last one is above 0.
    const float first = kBlurAlpha * intensity;
    for (int32_t k = 0; k < count; ++k)
    {
        DrawRequest& copy = batch.NewEntry();
        // The whole lamp is copied first, then matrix, alpha and flag are overwritten; the other
        // way round they would be lost.
        copy = lamp;
        copy.m_world = Matrix44::Multiply(m_lampBlur.m_entries[k].m_matrix, m_lampBlur.m_camera);
        copy.m_alpha = first * float(count - k) / float(count);
        copy.m_flags |= kFlagAlpha;
    }
}

// Used when the body itself is not drawn but its shadow is still wanted: only the shells are sent.
void StandardVehicle::DrawShadowOnly(VehicleDrawTarget& view, const Matrix44& world)
{
    DrawBodyShells(view, world);
}

// Reads the list of body parts instead of walking the model, and checks the kind again before it
// trusts a node as a shell.
void StandardVehicle::DrawBodyShells(VehicleDrawTarget& view, const Matrix44& world) const
{
    if (m_definition == nullptr)
        return;
    const VehicleModelResource& model = m_definition->GetModel();
    const VehicleDefinition::NodeList& list = m_definition->GetNodeList(VehicleDefinition::ENodeList_BodyParts);
    for (int32_t i = 0; i < list.m_count; ++i)
    {
        const VehicleModelNode* const node = model.GetNode(list.m_entries[i].m_node);
        if (node == nullptr || node->m_kind != EVehicleNodeKind_BodyPart || !IsShell(node->m_id))
            continue;
        DrawRequest request;
        PrepareEntry(request, world, m_tint, VehicleDrawRules::PackVehicleModelId(node->m_renderModel, m_definition->GetModelId()),
                     kFlagShadowShell);
        // With alpha 0 the shell itself stays unseen and the flag leaves it to the shadow alone.
        request.m_alpha = 0.0f;
        request.m_damage[0] = request.m_damage[1] = 0.0f;
        std::memset(request.m_extra, 0, sizeof(request.m_extra));
        view.DrawPlainModel(request);
    }
}

void StandardVehicle::AddBlobShadow(const Matrix44& matrix, bool on, const VehicleDefinition& definition)
{
    if (!on)
        return;
    // The centre moves down the vehicle's own up axis, so it stays under a tilted body. With a
    // rest height of 0.6 it drops by 0.55, which leaves it 0.05 above the resting ground. No
    // ground is queried here.
    const float h = definition.GetRestHeight(false) - 0.05f;
    Matrix44 shadow = matrix;
    shadow.m_rows[3] = matrix.m_rows[3].Subtract(Vector4{matrix.m_rows[1].x * h, matrix.m_rows[1].y * h, matrix.m_rows[1].z * h, 0.0f});
    const Vector4& box = definition.GetBoxSize();
    VehicleDrawServices::Get().m_effects->AddBlobShadow(
        VehicleShadowOf(shadow, kShadowHalfWidth * box.x, kShadowHalfLength * box.z));
}

// Lays one quad on the ground in front of the lamps. Both lamps must exist, but one lit lamp is
// enough: on and flag are the left and right states. It is drawn only with some night lighting and
// with ground found both below the lamps and ahead.
void StandardVehicle::AddHeadlightBeam(const Matrix44& matrix, bool on, const VehicleDrawTarget* view,
                                       const VehicleDefinition& definition, bool flag)
{
    constexpr float kBeamFade = 0.013333334f;
    constexpr float kBeamRange = 75.0f;
    constexpr float kLeastWidth = 0.75f;
    constexpr float kBeamLength = 20.0f;
    constexpr float kLift = 0.2f;
    constexpr float kReach = 11.0f;
    const VehicleDrawServices& services = VehicleDrawServices::Get();
    const int32_t left = definition.GetLightIndexOf50();
    const int32_t right = definition.GetLightIndexOf51();
    const float distance =
        view != nullptr ? matrix.m_rows[3].Subtract(view->GetCameraMatrix().m_rows[3]).Length3() : 0.0f;
    // Full strength up to 37.5 m from the camera, then a linear fall to nothing at 75 m: at 60 m
    // it is 2 * 15 / 75 = 0.4. Without a view the distance is 0 and the beam is at full strength.
    const float k = std::min(1.0f, 2.0f * std::max(0.0f, (kBeamRange - distance) * kBeamFade));
    const float intensity = services.m_mood->GetNightTimeLighting() * k;
    // The index tests must precede the two GetLight calls below, since a missing lamp has a
    // negative index.
    if (intensity == 0.0f || left < 0 || right < 0 || (!on && !flag))
        return;
    const Vector4 a = definition.GetLight(left).m_query.m_position;
    const Vector4 b = definition.GetLight(right).m_query.m_position;
    const Vector4 middle = matrix.TransformPoint(Vector4{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, 1.0f});
    const float width = std::max(kLeastWidth, std::fabs(a.x - b.x));
    const float ground = VehicleDrawServices::QueryGroundHeight(middle);
    if (ground <= kNoGround)
        return;
    const Vector4 start{middle.x, ground + kLift, middle.z, 1.0f};
    const Vector4& forward = matrix.m_rows[2];
    const Vector4 ahead = start.Add3(forward.Scale3(kReach));
    // A second ground sample 11 m ahead lets the beam follow the slope. It is queried from the
    // lamps' height, not from the ground found at the start.
    const float aheadGround = VehicleDrawServices::QueryGroundHeight(Vector4{ahead.x, middle.y, ahead.z, 1.0f});
    // Gives up where the road drops away. A level vehicle allows a drop of 10 m; with the nose up
    // at forward.y 0.5 the limit is 7.5 m, and with the nose down at -0.5 it is 12.5 m.
    if (aheadGround <= kNoGround || matrix.m_rows[3].y - aheadGround > (2.0f - forward.y) * 5.0f)
        return;
    const Vector4 end{ahead.x, aheadGround + kLift, ahead.z, 1.0f};
    Vector4 direction = end.Subtract(start);
    if (direction.IsNearlyZero3())
        return;
    direction.SetNormalised3();
    // The beam lies along its direction, as wide as the lamps stand apart, lit at its sides and at
    // the lamps and fading out toward its far end.
    Vector4 across = Vector4{0.0f, 1.0f, 0.0f, 0.0f}.Cross(direction);
    // The cross product vanishes for a vertical direction, which has no sideways axis to lay the
    // quad along.
    if (across.IsNearlyZero3())
        return;
    across.SetNormalised3();
    LampQuad quad;
    quad.m_axisA = across;
    quad.m_axisB = direction;
    quad.m_normal = direction.Cross(across);
    quad.m_centre = start;
    quad.m_length = kBeamLength;
    // Lamps 1.6 m apart give 0.2, which the quad spreads to 0.8 on either side. The least width of
    // 0.75 also covers lamps that share one position.
    quad.m_width = width * kBeamHalfWidthShare;
    quad.m_brightness = intensity;
    quad.m_sideAPlus = 1;
    quad.m_sideAMinus = 1;
    quad.m_farEdge = 0;
    quad.m_baseEdge = 1;
    services.m_effects->AddVehicleLightQuad(quad);
}

// Builds the shadow's frame from the wheels, so that it follows the ground and not the body's
// lean. With four wheels it uses their contact layout; otherwise it falls back on wheels 2 and 3.
// After a false return the contents of out mean nothing.
bool StandardVehicle::GetGroundShadowFrame(const Matrix44& world, Matrix44& out, const VehicleDynamics& dynamics,
                                           bool isMotorbike, float boxWidth, float fraction, bool interpolate)
{
    Matrix44 wheels[VehicleDynamics::kWheelSlots];
    bool present[VehicleDynamics::kWheelSlots] = {};
    dynamics.GetWheelMatrices(wheels, present, fraction, interpolate);
    // These refer to matrices that may not have been filled, so a position is used only after its
    // present flag has been tested.
    const Vector4& p0 = wheels[0].m_rows[3];
    const Vector4& p1 = wheels[1].m_rows[3];
    const Vector4& p2 = wheels[2].m_rows[3];
    const Vector4& p3 = wheels[3].m_rows[3];
    if (present[0])
    {
        if (!present[2])
            return false;
        if (present[1] && present[3])
        {
            out = Matrix44::Identity();
            const Vector4 sum = p0.Add3(p1).Add3(p2).Add3(p3);
            // The centre is the mean of the four wheel positions.
            out.m_rows[3] = {sum.x * 0.25f, sum.y * 0.25f, sum.z * 0.25f, 1.0f};
            // Wheel 3 is the shared corner: wheel 1 lies across from it and wheel 2 ahead of it.
            // The axes come straight from the wheels and need not be exactly perpendicular on
            // uneven ground.
            Vector4 across = p1.Subtract(p3);
            Vector4 along = p2.Subtract(p3);
            if (across.IsNearlyZero3() || along.IsNearlyZero3())
                return false;
            out.m_rows[0] = across.SetNormalised3();
            out.m_rows[2] = along.SetNormalised3();
            out.m_rows[1] = out.m_rows[0].Cross(out.m_rows[2]);
            return true;
        }
    }
    // Reached when wheel 0, 1 or 3 is missing. Wheel 3's third axis must lie within 60 degrees of
    // the vehicle's up axis or its opposite, as it becomes the shadow's normal below.
    if (!present[2] || !present[3] || std::fabs(world.m_rows[1].Dot3(wheels[3].m_rows[2])) <= 0.5f)
        return false;
    out = Matrix44::Identity();
    out.m_rows[0] = wheels[3].m_rows[1];
    out.m_rows[1] = wheels[3].m_rows[2].Negate3();
    out.m_rows[2] = wheels[3].m_rows[0];
    // The centre lies half the distance between wheels 2 and 3 ahead of wheel 3: for wheels 1.4 m
    // apart, 0.7 m.
    const float half = 0.5f * p2.Subtract(p3).Length3();
    Vector4 position = p3.Add3(out.m_rows[2].Scale3(half));
    // Wheels 2 and 3 stand along one side of a wider vehicle, so half the box width moves the
    // shadow to the middle; a motorbike's wheels are already on its centre line.
    if (!isMotorbike)
        position = position.Add3(out.m_rows[0].Scale3(0.5f * boxWidth));
    out.m_rows[3] = {position.x, position.y, position.z, 1.0f};
    return true;
}
