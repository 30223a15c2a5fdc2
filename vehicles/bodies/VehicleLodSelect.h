#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "vehicles/bodies/ModelDrawBatch.h"

#include <cstdint>

class VehicleDefinition;
class VehicleDrawTarget;
class VehicleResourceLender;

/// Draws model-only cars (parked and passing traffic that has no vehicle body): per car and frame
/// it decides visibility and the detail level by the car's size on screen, then submits the full
/// model node by node or one instance entry to a shared batch, with a blob shadow, headlight beams
/// and lamp glows as the mood allows.
class VehicleLodSelect
{
public:
    /// The end of a list of lit node ids.
    static constexpr uint16_t kEndOfLitIds = 999;
    /// Cars farther than these (metres) are tested against the view cones.
    static constexpr float kBeamConeDistance = 24.0f;
    static constexpr float kDrawConeDistance = 8.0f;
    static constexpr float kBeamDistance = 75.0f;
    static constexpr float kConeWidening = 0.2617994f;

    /// Begins the shared batch on the view and takes its camera; nothing is drawn before it.
    void SetCamera(VehicleDrawTarget& view);
    /// Draws one car; answers its draw mode (2, 4, 8 or 1), 0 when it was not drawn.
    /// `litIds` ends with kEndOfLitIds (null: none); `light` may be null (gathered then).
    int32_t Draw(const Matrix44& world, int32_t paintIndex, VehicleDrawTarget& view, const VehicleDefinition& definition,
                 const uint16_t* litIds, const VehicleLightSetup* light);
    /// Flushes the shared batch.
    void Finish();

    /// The full model node by node into a local batch: every drawable node, then the switched
    /// nodes whose ids are lit, then the lamp glows.
    static void DrawFullModel(const Matrix44& world, uint32_t drawFlags, VehicleDrawTarget& view, const Vector4& colour,
                              const VehicleDefinition& definition, const uint16_t* litIds);

    bool IsCameraSet() const { return m_cameraSet; }
    const ModelDrawBatch& GetBatch() const { return m_batch; }
    float GetCone1() const { return m_cone1; }
    float GetCone2() const { return m_cone2; }

private:
    ModelDrawBatch m_batch;
    Matrix44 m_camera = Matrix44::Identity();
    float m_fieldOfView = 0.0f;
    float m_cone1 = 0.0f;
    float m_cone2 = 0.0f;
    bool m_cameraSet = false;
};

/// Whether the id is in a list of lit ids ending with VehicleLodSelect::kEndOfLitIds.
bool IsLitId(const uint16_t* litIds, uint16_t id);
/// The light setup of a place from the vehicle system (invalid without one).
VehicleLightSetup GatherVehicleLightSetup(const Matrix44& world);
/// Adds the lamp glows of the definition's two front lamps at the world matrix.
void AddFrontLampGlows(const Matrix44& world, const VehicleDefinition& definition, float intensity);
