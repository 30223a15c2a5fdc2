/*
 * Turns handling values into bar lengths in per cent. The editor overloads fetch the tuned block
 * and the model's own block and pass them to the overloads that do the arithmetic, so the physics
 * value comes from the tuned block and the bar's scale from the untuned model. Ratio and Percent
 * stand between the raw numbers and the result and turn anything not finite into 0.
 */
#include "game/garage/GarageStatsBars.h"

#include "core/maths/CubicRoots.h"
#include "core/maths/VehicleClassFunctions.h"
#include "game/garage/GarageEditor.h"
#include "vehicles/HandlingBlock.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kMilesPerHour = 2.23704f;
constexpr float kSpeedBarScale = 0.008264462f;

/// A ratio's bar: 0 when it is not a finite number, else clamped to 0-1, in per cent.
float Percent(float value)
{
    // The finite test must come first: std::clamp hands a NaN back unchanged, and would show an
    // infinity as a full bar.
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) * 100.0f : 0.0f;
}

/// a / b, or 0 when b is 0 or the answer is not finite.
float Ratio(float a, float b)
{
    if (b == 0.0f)
        return 0.0f;
    const float value = a / b;
    return std::isfinite(value) ? value : 0.0f;
}

bool IsMotorbike(const GarageEditor& editor)
{
    const VehicleBody* const vehicle = editor.GetVehicle();
    const VehicleDefinition* const definition = vehicle != nullptr ? vehicle->GetDefinition() : nullptr;
    return definition != nullptr && IsMotorbikeClass(definition->GetVehicleClass());
}
} // namespace

float GarageStatsBars::Handling(const GarageEditor& editor)
{
    const HandlingBlock* const b = editor.GetModelBlock();
    if (editor.GetVehicle() == nullptr || b == nullptr)
        return 0.0f;
    // The mean of the two stats, scaled: 0.6 and 0.8 with a scale of 1 give 0.7, a bar of 70.
    return Percent((editor.GetTuningStat(27) + editor.GetTuningStat(9)) * 0.5f *
                   b->GetFloat(GarageEditor::kHandlingScale));
}

float GarageStatsBars::Speed(const HandlingBlock& h, const HandlingBlock& b, bool motorbike)
{
    float v = 0.0f;
    if (motorbike)
    {
        const CubicRoots roots =
            SolveCubic(-0.0473f * h.GetFloat(97), 0.0f, h.GetFloat(96), 19.444445f * h.GetFloat(43));
        // A solution with several real roots leaves the speed at 0, as there is no single one to
        // pick.
        v = roots.m_count == 1 ? roots.m_roots[0] * 0.96f : 0.0f;
    }
    else
        v = Ratio(2.0f * h.GetFloat(18), h.GetFloat(13));
    // The last factor is 1 / 121: with a scale of 1, 60.5 miles per hour fills half the bar and
    // 121 or more fills it.
    return Percent(b.GetFloat(GarageEditor::kSpeedScale) * v * kMilesPerHour * kSpeedBarScale);
}

float GarageStatsBars::Acceleration(const HandlingBlock& h, const HandlingBlock& b, bool motorbike)
{
    const float a = motorbike ? Ratio(h.GetFloat(43), h.GetFloat(0)) * 0.77309626f
                              : Ratio(h.GetFloat(18), h.GetFloat(0)) * 2.8888888f;
    return Percent(a * b.GetFloat(GarageEditor::kAccelScale));
}

float GarageStatsBars::Nitro(float amount, float nitroFactor)
{
    // With a factor of 1 the tank is 40, so 20 gives 50 and 50 is held at 100.
    return Percent(Ratio(amount, GarageEditor::kNitroTank * nitroFactor));
}

float GarageStatsBars::Speed(const GarageEditor& editor)
{
    const HandlingBlock* const b = editor.GetModelBlock();
    if (editor.GetVehicle() == nullptr || b == nullptr)
        return 0.0f;
    return Speed(editor.GetTunedBlock(), *b, IsMotorbike(editor));
}

float GarageStatsBars::Acceleration(const GarageEditor& editor)
{
    const HandlingBlock* const b = editor.GetModelBlock();
    if (editor.GetVehicle() == nullptr || b == nullptr)
        return 0.0f;
    return Acceleration(editor.GetTunedBlock(), *b, IsMotorbike(editor));
}
