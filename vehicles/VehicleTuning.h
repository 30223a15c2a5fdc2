#pragma once

#include "vehicles/HandlingBlock.h"

#include <cstdint>

class VehicleSetup;

/// The factors by which each upgrade part (rows: skirts, three engine stages, bull bar and one
/// unnamed part) multiplies the ten upgrade targets (columns).
struct UpgradeHandlingTable
{
    static constexpr int32_t kRows = 6;
    static constexpr int32_t kColumns = 10;

    float m_factors[kRows][kColumns];

    /// The built-in factors.
    static UpgradeHandlingTable BuiltIn();
    /// Reads the words of an upgrade file: part names select a row, keys followed by a number set
    /// that row's factor to 1 + the number. Words before the first part name, unknown words and
    /// numbers that do not parse change nothing. A file that cannot be read or names no part is
    /// reported.
    void ReadFile(const char* path);
};

/// The game's upgrade table (the built-in one until ReadVehicleUpgradeModifiers reads the file).
UpgradeHandlingTable& GetUpgradeHandlingTable();
/// Reads "Vehicles\vvars.txt" into the game's table (from the built-in factors); called once at
/// start-up. A missing file leaves the built-in table.
void ReadVehicleUpgradeModifiers();

/// Turns a vehicle's set-up into handling values.
class VehicleTuning
{
public:
    /// The handling values the six tuning factors multiply, by factor.
    static constexpr int32_t kTuningTargets[6] = {1, 2, 25, 221, 9, 27};
    /// The handling values the upgrade columns multiply, by column.
    static constexpr int32_t kUpgradeTargets[UpgradeHandlingTable::kColumns] = {18, 19, 30, 160, 60,
                                                                                61, 9,  27, 139, 166};

    /// Copies the sixteen target values from the source block into the destination, fits the
    /// parts the source's option words name into the setup, then multiplies the targets by the
    /// fitted upgrades (not already in the source's options) and the enabled tuning factors.
    /// Every other value of the destination stays.
    static void ApplyToHandling(VehicleSetup& setup, HandlingBlock& destination, const HandlingBlock& source,
                                bool includeChoiceOptions);
};
