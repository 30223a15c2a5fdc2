// The editor's answers to the garage pages: upgrade states and purchases, tuning stats, nitro and
// the tests of what a page can offer.
#include "game/garage/GarageAccount.h"
#include "game/garage/GarageData.h"
#include "game/garage/GarageEditor.h"
#include "vehicles/VehicleTuning.h"
#include "core/registry/ServiceTable.h"
#include "world/Spooling/SpoolableResourceManager.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
/// The handling value of a group's standard-equipment word (groups 240, 242 and 243).
int32_t StandardWordOf(int32_t group)
{
    // Group 241 has no such word and gets -1, which callers must test before using the result as
    // an index.
    switch (group)
    {
    case 240:
        return 271;
    case 242:
        return 272;
    case 243:
        return 273;
    default:
        return -1;
    }
}

/// The engine stages in order.
constexpr uint32_t kStages[3] = {GarageEditor::kStage1, GarageEditor::kStage2, GarageEditor::kStage3};

// The index 0-2 of an engine stage, or -1 for another group or a bit that is no stage. Stages are
// looked up by their unswapped bits.
int StageOf(int32_t group, uint32_t bit)
{
    if (group != GarageEditor::kGroupPerformance)
        return -1;
    const uint32_t* const found = std::find(std::begin(kStages), std::end(kStages), bit);
    return found != std::end(kStages) ? int(found - std::begin(kStages)) : -1;
}

/// The option a group's bit is fitted through in the set-up (the group's fitted-option word).
int32_t FittedOptionGroup(int32_t group)
{
    return StandardWordOf(group);
}
} // namespace

// Trading bits 32 and 64 is its own inverse, so the same call also maps a model's bit back to its
// stage.
uint32_t GarageEditor::PhysicalBit(int32_t group, uint32_t bit) const
{
    if (!m_engineSwapped || group != kGroupPerformance)
        return bit;
    if (bit == kStage2)
        return kStage3;
    if (bit == kStage3)
        return kStage2;
    return bit;
}

// Needs m_model set and a bit already passed through PhysicalBit. Fitted is tested before standard
// and standard before available, so a fitted part whose bit is also in the mask answers 3, not 1.
int GarageEditor::RawState(int32_t group, uint32_t bit) const
{
    const uint32_t mask = m_model->GetWord(group);
    if (group == kGroupPaint)
        return (mask & bit) != 0 ? 1 : 0;
    if (m_setup.HasPart(group, bit))
        return 3;
    // Any of the option's bits in the model's standard-equipment word marks it standard.
    const int32_t standard = StandardWordOf(group);
    if (standard >= 0 && (m_model->GetWord(standard) & bit) != 0)
        return 2;
    return (mask & bit) != 0 ? 1 : 0;
}

int GarageEditor::GetUpgradeState(int32_t group, uint32_t bit) const
{
    if (m_vehicle == nullptr || m_model == nullptr || group < kFirstGroup || group > kLastGroup)
        return -1;
    const int state = RawState(group, PhysicalBit(group, bit));
    const int stage = StageOf(group, bit);
    // Stage 1 and bits that are no stage have nothing to wait for, and a state other than 1 is
    // already final.
    if (state != 1 || stage <= 0)
        return state;
    // A stage waits for the one before it, when the model takes that one.
    const uint32_t earlier = PhysicalBit(group, kStages[stage - 1]);
    const int earlierState = RawState(group, earlier);
    // An earlier stage still for sale blocks this one: unswapped, with bits 32 and 64 both
    // available, stage 3 answers 0 until 32 is fitted. An earlier stage the model cannot take has
    // state 0 and does not block.
    return earlierState == 1 ? 0 : state;
}

void GarageEditor::DecideEngineOrder()
{
    if (m_model == nullptr)
        return;
    const uint32_t mask = m_model->GetWord(kGroupPerformance);
    const bool has32 = (mask & kStage2) != 0 || m_setup.HasPart(kGroupPerformance, kStage2);
    const bool has64 = (mask & kStage3) != 0 || m_setup.HasPart(kGroupPerformance, kStage3);
    // With a mask of 80 (16 and 64) and nothing fitted the order is swapped: stage 2 then asks for
    // 64, and stage 3 for 32, which the mask lacks.
    m_engineSwapped = !has32 && has64;
}

void GarageEditor::FitUpgrade(int32_t group, uint32_t bit)
{
    const int32_t option = FittedOptionGroup(group);
    // Group 241 has no fitted option, so nothing changes for it.
    if (m_vehicle == nullptr || option < 0)
        return;
    m_setup.FitPart(option, bit);
    ApplyTuning();
}

float GarageEditor::GetTuningStat(int32_t index) const
{
    if (m_model == nullptr || index < 0 || index >= HandlingBlock::kCount)
        return 0.0f;
    const int32_t* const listed = std::find(std::begin(kStatIndices), std::end(kStatIndices), index);
    // An index outside kStatIndices uses the factor of the first listed value.
    const float factor = m_statFactors[listed != std::end(kStatIndices) ? listed - std::begin(kStatIndices) : 0];
    const float now = m_tuned.GetFloat(index);
    const float base = m_model->GetFloat(index);
    if (now == 0.0f || base == 0.0f || factor == 0.0f)
        return 0.0f;
    // The factor is the ratio a full set of upgrades reaches, so a ratio of 1.2 against a factor
    // of 1.5 gives 0.8.
    const float stat = (now / base) / factor;
    return std::isfinite(stat) ? std::clamp(stat, 0.0f, 1.0f) : 0.0f;
}

void GarageEditor::ComputeStatFactors()
{
    std::fill(std::begin(m_statFactors), std::end(m_statFactors), 1.0f);
    if (m_model == nullptr)
        return;
    // The tuning runs on local copies, so the edited set-up and m_tuned stay as they are.
    VehicleSetup everything;
    everything.SetFittedParts(~0u);
    HandlingBlock tuned = *m_model;
    VehicleTuning::ApplyToHandling(everything, tuned, *m_model, false);
    for (size_t j = 0; j < std::size(kStatIndices); ++j)
    {
        const float base = m_model->GetFloat(kStatIndices[j]);
        // A base near zero would make the ratio meaningless; the factor 0 stored instead makes
        // GetTuningStat answer 0.
        const float factor = std::fabs(base) < 0.00001f ? 0.0f : tuned.GetFloat(kStatIndices[j]) / base;
        m_statFactors[j] = std::isfinite(factor) ? factor : 0.0f;
    }
}

float GarageEditor::GetNitroFactor()
{
    const GarageAccount* const account = GarageAccount::Get();
    return account != nullptr && account->IsRewardUnlocked(GarageAccount::kDoubleNitroReward) ? 2.0f : 1.0f;
}

bool GarageEditor::CanBuyNitro(int size) const
{
    if (m_vehicle == nullptr || m_model == nullptr || size < 0 || size > 2)
        return false;
    const float factor = GetNitroFactor();
    const float amount = m_setup.GetBoostTime();
    // The negated comparison also refuses an amount that is not a number.
    if (!m_setup.HasPart(kGroupPerformance, kNitroKit) || !(amount < kNitroTank * factor))
        return false;
    const uint32_t refill = kNitroRefill[size];
    if (m_setup.HasPart(kGroupPerformance, refill) || (m_model->GetWord(kGroupPerformance) & refill) == 0)
        return false;
    if (size == 0)
        return true;
    const float added = size == 1 ? 20.0f : 40.0f;
    // A larger refill may overshoot the tank by at most 10 units × the factor: at factor 1, size 1
    // needs an amount of at most 30 and size 2 at most 10. The literals repeat kNitroRefillUnits
    // and must change with it.
    return amount + added * factor - 10.0f * factor <= kNitroTank * factor;
}

void GarageEditor::RefillNitro(int size)
{
    if (m_vehicle == nullptr || size < 0 || size > 2)
        return;
    const float factor = GetNitroFactor();
    // The cap is needed because CanBuyNitro lets a refill overshoot: 35 plus 10 units stays at 40.
    m_setup.SetBoostTime(std::min(m_setup.GetBoostTime() + kNitroRefillUnits[size] * factor, kNitroTank * factor));
    StoreSetup();
}

bool GarageEditor::CanPaint() const
{
    if (!GarageData::HasFeature(GarageData::kFeaturePaint) || m_model == nullptr)
        return false;
    // Only the base colour is kept in the set-up, so it is what can be painted.
    return (m_model->GetWord(kGroupPaint) & kPaintBase) != 0;
}

bool GarageEditor::HasPerformanceToBuy() const
{
    if (!GarageData::HasFeature(GarageData::kFeaturePerformance))
        return false;
    // The refill bits are left out because their answer also depends on what is in the tank, which
    // CanBuyNitro tests.
    for (const uint32_t bit : {kSprings, kDampers, kRideHeight, kBrakes, kStage1, kStage2, kStage3, kNitroKit})
    {
        if (GetUpgradeState(kGroupPerformance, bit) == 1)
            return true;
    }
    return CanBuyNitro(0) || CanBuyNitro(1) || CanBuyNitro(2);
}

bool GarageEditor::HasAccessoriesToBuy() const
{
    if (!GarageData::HasFeature(GarageData::kFeatureAccessories))
        return false;
    // GetUpgradeState answers -1 when nothing is edited, so no separate test for a vehicle is
    // needed.
    for (const uint32_t bit : {kProofGlass, kTintedGlass, kProofTyres})
    {
        if (GetUpgradeState(kGroupAccessories, bit) == 1)
            return true;
    }
    return false;
}

bool GarageEditor::IsBodyInPackage(uint32_t variant) const
{
    const SpoolableResourceManager* const spooler =
        GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
    if (m_vehicle == nullptr || spooler == nullptr || variant >= kBodyVariants)
        return false;
    const uint32_t id = GarageSlots::ModelId(ModelWord(m_vehicle));
    // The package id carries the body variant above the model id, so variant 0 is the model id
    // alone.
    return spooler->IsInPackage(GarageData::kVehicleKind, uint16_t((variant << GarageSlots::kBodyShift) | id));
}

bool GarageEditor::HasCustomBodies() const
{
    if (!GarageData::HasFeature(GarageData::kFeatureBodywork))
        return false;
    // Variant 0 is skipped because it is not a custom body; counting it would offer bodywork for a
    // model that has no other body.
    for (uint32_t variant = 1; variant < kBodyVariants; ++variant)
    {
        if (IsBodyInPackage(variant))
            return true;
    }
    return false;
}
