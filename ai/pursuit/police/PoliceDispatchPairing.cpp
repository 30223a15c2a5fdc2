/*
 * Matches officers to vehicles greedily: Pair scores every free officer against every free vehicle
 * with Score, commits the single best pair and scans again until no pair scores above zero. The
 * result is best pair first, not the best total. The caller owns all arrays, and vehicleOfOfficer
 * needs room for the officer count after its cap of 10.
 */
#include "ai/pursuit/police/PoliceDispatchPairing.h"

#include <algorithm>

float PoliceDispatchPairing::Score(const Vector4& officer, const Vector4& vehicle)
{
    const float dx = vehicle.x - officer.x;
    const float dy = vehicle.y - officer.y;
    const float dz = vehicle.z - officer.z;
    // Height counts too: 3 m apart scores 616, 20 m scores 225, and 25 m or more ends at 0, which
    // Pair never picks.
    const float score = kReachSq - (dx * dx + dy * dy + dz * dz);
    return score > 0.0f ? score : 0.0f;
}

uint32_t PoliceDispatchPairing::Pair(const Vector4* officers, uint32_t officerCount, const Vector4* vehicles,
                                     uint32_t vehicleCount, uint32_t* vehicleOfOfficer)
{
    officerCount = std::min(officerCount, kMaxOfficers);
    vehicleCount = std::min(vehicleCount, kMaxVehicles);
    bool vehicleTaken[kMaxVehicles] = {};
    for (uint32_t i = 0; i < officerCount; ++i)
        vehicleOfOfficer[i] = kUnpaired;
    uint32_t paired = 0;
    for (;;)
    {
        float best = 0.0f;
        uint32_t bestOfficer = kUnpaired;
        uint32_t bestVehicle = kUnpaired;
        for (uint32_t i = 0; i < officerCount; ++i)
        {
            if (vehicleOfOfficer[i] != kUnpaired)
                continue;
            for (uint32_t v = 0; v < vehicleCount; ++v)
            {
                const float score = vehicleTaken[v] ? 0.0f : Score(officers[i], vehicles[v]);
                // Strictly greater, so a tie keeps the lower officer index, then the lower vehicle
                // index.
                if (score > best)
                {
                    best = score;
                    bestOfficer = i;
                    bestVehicle = v;
                }
            }
        }
        if (bestOfficer == kUnpaired)
            return paired;
        vehicleOfOfficer[bestOfficer] = bestVehicle;
        vehicleTaken[bestVehicle] = true;
        ++paired;
    }
}
