/*
 * Compares control records and weakens them during control loss, working on the passed records
 * alone.
 */
#include "vehicles/bodies/VehicleControlRecord.h"

#include <cmath>

namespace
{
bool ValuesMatch(float a, float b)
{
    // The bound is exclusive: 0.5 and 0.5625 do not match.
    return std::fabs(a - b) < kControlMatchTolerance;
}

float ScaledDown(float value, float factor)
{
    // With a timer of 0.5 out of 2 the factor is 0.75: 0.8 becomes 0.6, while -0.8 stays because
    // -0.6 would be larger.
    const float scaled = factor * value;
    return scaled <= value ? scaled : value;
}
} // namespace

bool ControlRecordsMatch(const VehicleControlRecord& a, const VehicleControlRecord& b)
{
    return ValuesMatch(a.m_drive, b.m_drive) && ValuesMatch(a.m_steer, b.m_steer) &&
           ValuesMatch(a.m_burnOut, b.m_burnOut) && ValuesMatch(a.m_horn, b.m_horn) &&
           ValuesMatch(a.m_lean, b.m_lean) && a.m_handbrake == b.m_handbrake && a.m_reversing == b.m_reversing;
}

void ApplyControlLoss(VehicleControlRecord& record, float stunTimer, float stunTotal)
{
    if (!(stunTimer > 0.0f) || !(stunTotal > 0.0f))
        return;
    const float factor = 1.0f - stunTimer / stunTotal;
    record.m_drive = ScaledDown(record.m_drive, factor);
    record.m_burnOut = ScaledDown(record.m_burnOut, factor);
}
