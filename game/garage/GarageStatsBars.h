#pragma once

class GarageEditor;
struct HandlingBlock;

/// The percentages of the garage's stats bars for the edited vehicle, from its tuned handling h and
/// its model's block b. Every bar answers 0-100, and 0 (never a NaN or an infinity) when a value it
/// divides by is 0 or its cubic has no single root.
namespace GarageStatsBars
{
/// Handling: (stat 27 + stat 9) × 0.5 × b[283].
float Handling(const GarageEditor& editor);
/// Top speed: a motorbike's single real root of -0.0473 h[97] v³ + h[96] v + 19.444445 h[43] = 0
/// × 0.96, a car's 2 h[18] / h[13]; the bar b[284] × v × 2.23704 / 121.
float Speed(const HandlingBlock& h, const HandlingBlock& b, bool motorbike);
/// Acceleration: a motorbike's h[43] / h[0] × 0.77309626, a car's h[18] / h[0] × 2.8888888, × b[285].
float Acceleration(const HandlingBlock& h, const HandlingBlock& b, bool motorbike);
/// The nitro amount as a share of a full tank (40 × the nitro factor).
float Nitro(float amount, float nitroFactor);
/// The bars of the edited vehicle (0 when nothing is edited).
float Speed(const GarageEditor& editor);
float Acceleration(const GarageEditor& editor);
} // namespace GarageStatsBars
