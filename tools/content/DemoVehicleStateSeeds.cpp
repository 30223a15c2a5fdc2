/*
 * Builds sample vehicle state records in memory, each a file name with its bytes.
 * MakeDemoVehicleStateSeeds fills a VehicleBodyState per case, starting from Painted or from an
 * earlier state, and Record serialises it. The last seed is an already written record with its
 * tail removed.
 */
#include "tools/content/DemoVehicleStateSeeds.h"

#include "vehicles/bodies/VehicleStateRecord.h"

namespace
{
/// Part slots of the demo car: the doors, the bonnet and the windscreen.
constexpr int32_t kLeftDoorSlot = 1;
constexpr int32_t kBonnetSlot = 3;
constexpr int32_t kWindscreenSlot = 5;

DemoVehicleStateSeed Record(const char* name, const VehicleBodyState& body)
{
    // The buffer is sized from the same state that is then written, so both calls must get the
    // same body.
    DemoVehicleStateSeed seed{name, std::vector<uint8_t>(GetVehicleStateRecordSize(0, body))};
    WriteVehicleStateRecord(seed.m_bytes, {}, VehicleStateRecordHeader::kAbsent, body);
    return seed;
}

VehicleBodyState Painted(uint8_t paint)
{
    VehicleBodyState state;
    state.m_paintIndex = paint;
    state.m_tint[0] = 0.8f;
    state.m_tint[1] = 0.1f;
    state.m_tint[2] = 0.1f;
    return state;
}
} // namespace

std::vector<DemoVehicleStateSeed> MakeDemoVehicleStateSeeds()
{
    std::vector<DemoVehicleStateSeed> seeds;
    seeds.push_back(Record("undamaged.bin", Painted(3)));

    VehicleBodyState detached = Painted(2);
    detached.m_damage = 0.2f;
    detached.m_hasSummary = true;
    detached.m_summary.m_frontA = 0.45f;
    detached.m_summary.m_frontB = 0.3f;
    detached.m_summary.m_rearA = 0.05f;
    detached.m_summary.m_detachedMask = 1u << kBonnetSlot;
    detached.m_summary.m_impactSum = 1.4f;
    seeds.push_back(Record("one-detached-part.bin", detached));

    // Copying keeps the paint, damage and impact values of the detached case; only the detached
    // mask is cleared before the glass and crack data go in. Slot 5 gives the glass mask 0x20.
    VehicleBodyState cracked = detached;
    cracked.m_summary.m_detachedMask = 0;
    cracked.m_summary.m_glassLevel1Mask = 1u << kWindscreenSlot;
    cracked.m_hasCrackCounts = true;
    cracked.m_crackCounts.m_counts[0] = 3;
    cracked.m_crackCounts.m_counts[kLeftDoorSlot] = 4;
    cracked.m_crackCounts.m_counts[kWindscreenSlot] = 17;
    seeds.push_back(Record("crack-counts.bin", cracked));

    VehicleBodyState wrecked = Painted(VehicleBodyState::kNoPaint);
    wrecked.m_wrecked = true;
    wrecked.m_damage = 1.0f;
    wrecked.m_damageExtra = 0.25f;
    wrecked.m_hasSummary = true;
    wrecked.m_summary = DamageSummary{1.0f, 1.0f, 1.0f, 1.0f, 0x1Eu, 0x000F, 0x000F, 6.0f, 0u, 0x3Fu};
    seeds.push_back(Record("wrecked.bin", wrecked));

    VehicleBodyState old = Painted(1);
    old.m_version = 4;
    old.m_damage = 6.0f;
    seeds.push_back(Record("version-4.bin", old));

    // Thirty bytes come off the end, so the start of the record stays as written; the record must
    // hold at least 30 bytes or the unsigned subtraction wraps.
    DemoVehicleStateSeed cut = Record("cut-short.bin", cracked);
    cut.m_bytes.resize(cut.m_bytes.size() - 30);
    seeds.push_back(cut);
    return seeds;
}
