/*
 * Draws cars at a level of detail chosen from their size on screen. SetCamera stores the camera
 * and opens a shared batch, Draw handles one car at a time, and Finish flushes the batch, so the
 * calls belong in that order. Near cars are drawn node by node at once through DrawFullModel,
 * while farther ones queue a single instance mesh in the shared batch. Beams, blob shadows, lamp
 * sprites and glows are added on the way, steered by the mood flags. Draw returns the mode it
 * used, or 0 for a car it dropped.
 */
#include "vehicles/bodies/VehicleLodSelect.h"

#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleResourceLender.h"
#include "vehicles/bodies/StandardVehicle.h"
#include "vehicles/bodies/VehicleDrawRules.h"
#include "vehicles/bodies/VehicleDrawServices.h"
#include "vehicles/bodies/VehicleDrawTarget.h"

#include <cmath>

namespace
{
constexpr uint32_t kDrawFlagNoLodCull = 0x100;
constexpr uint32_t kDrawFlagShadow = 0x20;
constexpr uint32_t kDrawFlagLamp = 0x102;
constexpr uint32_t kDrawFlagAlpha = 0x80;
constexpr int32_t kSpriteDrawKind = 2;
constexpr float kSpriteScale = 0.8f;
constexpr float kGlowSize = 1.5f;
constexpr float kFullModelGlowIntensity = 0.5f;
constexpr uint16_t kLitLampIds[] = {78, 79, 50, 51};
constexpr int32_t kPaintMask = 7;
constexpr int32_t kLeftHeadlightId = 50;
constexpr int32_t kRightHeadlightId = 51;

bool IsBeamLamp(uint16_t id)
{
    for (const uint16_t lamp : kLitLampIds)
    {
        if (lamp == id)
            return true;
    }
    return false;
}

// Looked up on each call, so a change of services reaches the next car drawn.
const MoodFlags& Mood()
{
    return *VehicleDrawServices::Get().m_mood;
}

/// The model handle of node model index `renderModel` of the definition.
uint32_t NodeHandle(const VehicleDefinition& definition, uint16_t renderModel)
{
    return VehicleDrawRules::PackVehicleModelId(renderModel, definition.GetModelId());
}

/// The definition's instance mesh: the model of body node 38.
bool InstanceMesh(const VehicleDefinition& definition, uint32_t& out)
{
    const VehicleModelNode* const node = definition.GetModel().GetNode(definition.FindNode(EVehicleNodeKind_BodyPart, 38));
    if (node == nullptr)
        return false;
    out = NodeHandle(definition, node->m_renderModel);
    return true;
}

/// The definition's glow sprite: the model of its first headlight node.
bool GlowSprite(const VehicleDefinition& definition, uint32_t& out)
{
    // The light table gives a node index, and that node gives the model; a definition without this
    // light or node has no sprite, and `out` is left alone.
    const int32_t light = definition.GetLightIndexOf50();
    if (light < 0)
        return false;
    const VehicleModelNode* const node = definition.GetModel().GetNode(definition.GetLight(light).m_query.m_nodeIndex);
    if (node == nullptr)
        return false;
    out = NodeHandle(definition, node->m_renderModel);
    return true;
}

/// Node geometry lies in the car's frame: an undamaged node is drawn at the car's matrix.
const Matrix44& NodeWorld(const VehicleDefinition&, const VehicleModelNode&, const Matrix44& world)
{
    return world;
}
} // namespace

bool IsLitId(const uint16_t* litIds, uint16_t id)
{
    if (litIds == nullptr)
        return false;
    // The list carries no length, so it must end with kEndOfLitIds or the walk runs past its end.
    for (const uint16_t* walk = litIds; *walk != VehicleLodSelect::kEndOfLitIds; ++walk)
    {
        if (*walk == id)
            return true;
    }
    return false;
}

VehicleLightSetup GatherVehicleLightSetup(const Matrix44& world)
{
    VehicleLightSetup setup;
    const VehicleResourceLender* const system = GetVehicleResourceLender();
    int32_t count = 0;
    Vector4 ambient{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 lightA{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 lightB{0.0f, 0.0f, 0.0f, 0.0f};
    // The setup is marked valid only when a lender exists and answers; otherwise its defaults stay
    // and callers must check m_valid before using the light.
    if (system != nullptr && system->GetVehicleLighting(world, count, ambient, lightA, lightB))
    {
        setup.m_light.m_ambientColour = ambient;
        setup.m_light.m_direction = lightA;
        setup.m_light.m_colour = lightB;
        setup.m_light.m_mode = DrawLightInstance::kModeAdded;
        setup.m_valid = 1;
    }
    return setup;
}

void AddFrontLampGlows(const Matrix44& world, const VehicleDefinition& definition, float intensity)
{
    const VehicleDrawServices& services = VehicleDrawServices::Get();
    const Vector4 colour = services.m_time->GetGlowColour();
    const int32_t left = definition.GetLightIndexOf50();
    const int32_t right = definition.GetLightIndexOf51();
    // Intensity scales only w; the colour itself keeps its strength.
    const Vector4 glow{colour.x, colour.y, colour.z, colour.w * intensity};
    if (left >= 0)
        services.m_glows->Add(world.TransformPoint(definition.GetLight(left).m_query.m_position), world.m_rows[2],
                              kGlowSize, 0.0f, glow);
    // When both lookups return the same light, a second glow would double its brightness, so it is
    // added once.
    if (right >= 0 && right != left)
        services.m_glows->Add(world.TransformPoint(definition.GetLight(right).m_query.m_position), world.m_rows[2],
                              kGlowSize, 0.0f, glow);
}

void VehicleLodSelect::SetCamera(VehicleDrawTarget& view)
{
    m_batch.Begin(&view, nullptr, Mood().GetVehicleLitInstance(), false);
    m_camera = view.GetCameraMatrix();
    m_fieldOfView = view.GetFieldOfView();
    // Both cones are kept as cosines of half the field of view plus a margin, so Draw can compare
    // them with a dot product and needs no angle per car.
    m_cone1 = std::cos(m_fieldOfView * 0.5f + kConeWidening);
    m_cone2 = std::cos(m_fieldOfView * 0.5f + VehicleDrawRules::kQuarterTurn);
    m_cameraSet = true;
}

void VehicleLodSelect::Finish()
{
    m_batch.Flush();
}

int32_t VehicleLodSelect::Draw(const Matrix44& world, int32_t paintIndex, VehicleDrawTarget& view,
                               const VehicleDefinition& definition, const uint16_t* litIds, const VehicleLightSetup* light)
{
    // Without a camera the cone values and the batch are not ready, so nothing may be drawn yet.
    if (!m_cameraSet)
        return 0;
    const MoodFlags& mood = Mood();
    const Vector4 d = world.m_rows[3].Subtract(m_camera.m_rows[3]);
    const float r = d.Length4();
    // Camera row 2 points backwards, so a car straight ahead has c = -1 and one straight behind
    // has c = 1. A car exactly at the camera gets 0 instead of a division by zero.
    const float c = r > 0.0f ? d.Dot4(m_camera.m_rows[2]) / r : 0.0f;
    // The car is dropped when it lies outside the cone and beyond the distance. With a cone cosine
    // of 0.8, c = -0.9 is inside and c = -0.5 is outside. The distance keeps close cars, whose
    // bodies may reach into view while their origin does not.
    if (c > -m_cone2 && r > kBeamConeDistance)
        return 0;

    bool lampsLit = false;
    if (litIds != nullptr)
    {
        for (const uint16_t* walk = litIds; *walk != kEndOfLitIds; ++walk)
        {
            if (!IsBeamLamp(*walk))
                continue;
            lampsLit = true;
            // The beam is added before the narrower draw test below, so a car dropped there can
            // still light the scene ahead of it. Beyond kBeamDistance no beam is added, but
            // lampsLit stays set for the sprite and glows.
            if (mood.GetVehicleHeadlightBeams() && r < kBeamDistance)
                StandardVehicle::AddHeadlightBeam(world, true, &view, definition, false);
            // One matching lamp is enough: the beam belongs to the whole car and must not be added
            // once per lit lamp.
            break;
        }
    }
    if (c > -m_cone1 && r > kDrawConeDistance)
        return 0;

    const float fr = m_fieldOfView * r;
    // Size on screen is radius over field of view times distance: radius 2.5 at 50 m with a field
    // of view of 1 gives 0.05. A zero product gives 0 instead of dividing.
    const float s = fr != 0.0f ? definition.GetBoundingRadius() / fr : 0.0f;
    const HandlingBlock& handling = definition.GetHandling();
    const int32_t level = VehicleDrawRules::DetailLevel(handling, s);
    int32_t mode = VehicleDrawRules::kModeOfLevel[level];
    if (mode == VehicleDrawRules::kModeFull)
    {
        const VehicleResourceLender* const system = GetVehicleResourceLender();
        VehicleResourceLender* const lender = const_cast<VehicleResourceLender*>(system);
        // A slot is asked for only when the car would be drawn in full, so other cars do not use
        // any up. When the lender refuses, the car falls back to the reduced mode; with no lender,
        // full detail is not limited.
        if (lender != nullptr && !lender->TakeDrawSlot())
            mode = VehicleDrawRules::kModeReduced;
    }
    if (mode != VehicleDrawRules::kModeFarthest)
        StandardVehicle::AddBlobShadow(world, mood.GetVehicleBlobShadow(), definition);

    // The mask wraps the paint index into 0 to 7, so 9 picks paint 1 and the read stays within
    // eight handling words.
    const Vector4 colour = VehicleDrawRules::ColourOfWord(
        handling.GetWord(StandardVehicle::kFirstPaintValue + (paintIndex & kPaintMask)));
    const float farthestSize = VehicleDrawRules::LevelScreenSize(handling.GetFloat(VehicleDrawRules::kFirstThresholdValue + 2));
    const float night = mood.GetNightTimeLighting();

    if (mode == VehicleDrawRules::kModeFull || mode == VehicleDrawRules::kModeReduced)
    {
        // The mode rides along in the low bits, as on every vehicle request, so that the model's
        // detail lists answer it.
        const uint32_t flags = uint32_t(mode) | kDrawFlagNoLodCull | (mood.GetVehicleShadow() ? kDrawFlagShadow : 0u);
        // Below the farthest size the lit ids are withheld, so DrawFullModel draws no lamps or
        // flares, and the return that follows skips the sprite and glows too.
        DrawFullModel(world, flags, view, colour, definition, s < farthestSize ? nullptr : litIds);
        if (s < farthestSize)
            return mode;
    }
    else
    {
        uint32_t mesh = 0;
        // A model without the instance node queues nothing here, yet the mode is still returned
        // and lamp effects can still follow.
        if (InstanceMesh(definition, mesh))
        {
            // The entry is only queued; it reaches the view when the shared batch is flushed, at
            // the latest in Finish.
            DrawRequest& entry = m_batch.NewEntry();
            entry.m_world = world;
            entry.m_tint = colour;
            entry.m_frame = uint32_t(mode);
            entry.m_handle = mesh;
            entry.m_flags = uint32_t(mode) | kDrawFlagNoLodCull;
            if (m_batch.IsLitInstance())
            {
                DrawLightInstance& record = m_batch.TakeLitInstanceSlot();
                // The caller's light is preferred and saves a lookup for each car. If it is given
                // but not valid, it is not gathered again; the fallback record below is used.
                const VehicleLightSetup gathered = light != nullptr ? *light : GatherVehicleLightSetup(world);
                // The slot has been taken for this entry, so it is filled either way. The fallback
                // has zero colours and a unit direction down the y axis.
                if (gathered.m_valid != 0)
                    record = gathered.m_light;
                else
                    record = DrawLightInstance{{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f, 0.0f},
                                               {0.0f, 0.0f, 0.0f, 0.0f}, DrawLightInstance::kModeAdded};
            }
        }
    }

    uint32_t sprite = 0;
    if (litIds != nullptr && lampsLit && GlowSprite(definition, sprite))
    {
        const float a = farthestSize;
        // The fade runs between the third threshold's size and the size at the mean of the first
        // two; thresholds of 30 and 50 would use 40.
        const float b = VehicleDrawRules::LevelScreenSize(
            (handling.GetFloat(VehicleDrawRules::kFirstThresholdValue) + handling.GetFloat(VehicleDrawRules::kFirstThresholdValue + 1)) *
            0.5f);
        const float k = VehicleDrawRules::LampSpriteFade(s, a, b);
        DrawRequest request;
        request.m_world = world;
        request.m_tint = {1.0f, 1.0f, 1.0f, 1.0f};
        request.m_frame = kSpriteDrawKind;
        request.m_handle = sprite;
        request.m_flags = kDrawFlagLamp | kDrawFlagAlpha;
        request.m_alpha = night * k;
        request.m_damage[0] = request.m_damage[1] = 0.0f;
        for (uint8_t& byte : request.m_extra)
            byte = 0;
        // Night and fade drive both alpha and size: night 0.8 with k = 0.5 gives alpha 0.4 and a
        // size of 0.32. At zero, as with no night lighting, the sprite is skipped.
        if (night * k > 0.0f)
            view.DrawSprite(request, night * k * kSpriteScale);
    }
    if (mood.GetVehicleHeadlightFlares() && mode != VehicleDrawRules::kModeFarthest && lampsLit && night > 0.0f)
        AddFrontLampGlows(world, definition, night);
    return mode;
}

void VehicleLodSelect::DrawFullModel(const Matrix44& world, uint32_t drawFlags, VehicleDrawTarget& view,
                                     const Vector4& colour, const VehicleDefinition& definition, const uint16_t* litIds)
{
    const VehicleLightSetup setup = GatherVehicleLightSetup(world);
    // This batch is separate from m_batch and uses this car's own lighting. It is given the
    // address of the local setup, so it has to be flushed before the function returns.
    ModelDrawBatch batch;
    batch.Begin(&view, &setup, false, false);
    const VehicleModelResource& model = definition.GetModel();
    const uint32_t count = model.GetNodeCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const VehicleModelNode& node = *model.GetNode(int32_t(i));
        // Lamp nodes are left out here; they are drawn in the second pass, and only if their id is
        // lit.
        if ((node.m_kind != EVehicleNodeKind_BodyPart && node.m_kind != EVehicleNodeKind_Wheel) || !node.IsDrawn())
            continue;
        DrawRequest& entry = batch.NewEntry();
        entry.m_world = NodeWorld(definition, node, world);
        entry.m_tint = colour;
        entry.m_handle = NodeHandle(definition, node.m_renderModel);
        entry.m_flags = drawFlags;
    }
    if (litIds != nullptr)
    {
        // The mode is switched after the body and wheel entries and before the first lamp, so the
        // order of the two passes matters.
        batch.SetMode(true);
        const float night = Mood().GetNightTimeLighting();
        for (uint32_t i = 0; i < count; ++i)
        {
            const VehicleModelNode& node = *model.GetNode(int32_t(i));
            if (node.m_kind != EVehicleNodeKind_Light || !IsLitId(litIds, node.m_id))
                continue;
            DrawRequest& entry = batch.NewEntry();
            entry.m_world = NodeWorld(definition, node, world);
            entry.m_tint = colour;
            entry.m_handle = NodeHandle(definition, node.m_renderModel);
            entry.m_flags = kDrawFlagLamp;
            // Only these two lamps fade with the night value; the others are queued without an
            // alpha of their own.
            if (node.m_id == kLeftHeadlightId || node.m_id == kRightHeadlightId)
            {
                entry.m_flags |= kDrawFlagAlpha;
                entry.m_alpha = night;
            }
        }
    }
    if (Mood().GetVehicleHeadlightFlares() && litIds != nullptr)
        AddFrontLampGlows(world, definition, kFullModelGlowIntensity * Mood().GetNightTimeLighting());
    batch.Flush();
}
