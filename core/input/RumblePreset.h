#pragma once

/// A vibration preset of the rumble service: a list of levels an envelope player steps through,
/// one value per poll. Values in (0, 1] are levels (above 1 plays as 1); a value below -1.01 marks
/// where a loop starts; a value in [-1.01, -0.01) jumps back to that mark; any other value
/// (from -0.01 to 0.0001) ends the list.
struct RumblePreset
{
    const float* m_values = nullptr;
};
