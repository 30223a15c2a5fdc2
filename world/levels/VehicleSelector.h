#pragma once

#include <cstdint>

/// The developer menu's choice of the player's starting vehicle over the vehicle name table:
/// process-wide, and kept for every later level start until changed. Index -1 is "Default" (the
/// level's own starting vehicle) and model -1 none.
class VehicleSelector
{
public:
    static constexpr int32_t kDefault = -1;
    static constexpr int32_t kNoModel = -1;
    /// Each era's own starting vehicle.
    static constexpr uint16_t kEraModelNow = 11;
    static constexpr uint16_t kEraModelThen = 45;

    /// "error" without a table, "Default" for index -1, else the selected record's name.
    static const char* GetName();
    /// The record's name, or "error" without a table (or past its records).
    static const char* GetNameAt(int32_t index);
    /// Index -1: no model; otherwise, with a table, the record's model.
    static void Apply();
    /// One record back; below -1 it wraps to the last record.
    static void Previous();
    /// One record on; at the record count it becomes -1.
    static void Next();
    static int32_t GetSelectedModel();
    static int32_t GetSelectedIndex();
    /// The player's starting vehicle: the chosen model when the spooler's vehicle package lists it,
    /// else the era's.
    static uint16_t StartingModel(bool now);
    /// Back to "Default" and no model.
    static void Reset();
};
