#pragma once

// A profile garage block, money and rewards in memory as the garage's account, a mission tree
// whose statuses a test sets, and vehicles with a model id and handling values of a test's choice.
#include "game/codec/ProfileBlocks.h"
#include "game/garage/GarageAccount.h"
#include "game/garage/GarageData.h"
#include "game/garage/GarageEditor.h"
#include "game/garage/GarageFelony.h"
#include "game/garage/GarageFlags.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "tests/vehicles/VehicleDataTestScope.h"
#include "world/seams/MissionProgressTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

class MemoryGarageAccount final : public GarageAccount
{
public:
    MemoryGarageAccount() { FillFreshGarageBlock(m_block.data()); }
    std::span<uint8_t> GetGarageBlock() override { return m_block; }
    int32_t GetMoney() const override { return m_money; }
    void SetMoney(int32_t amount) override { m_money = amount; }
    bool IsRewardEarned(int reward) const override { return m_earned.contains(reward); }
    bool IsRewardUnlocked(int reward) const override { return m_on.contains(reward); }
    void SwitchRewardOn(int reward) override { m_on.insert(reward); }
    void SwitchRewardOff(int reward) override { m_on.erase(reward); }

    std::vector<uint8_t> m_block = std::vector<uint8_t>(GarageLayout::kSize);
    int32_t m_money = 0;
    std::set<int> m_earned;
    std::set<int> m_on;
};

class StatusTree final : public MissionProgressTree
{
public:
    int32_t GetMissionStatus(int32_t missionId) const override
    {
        const auto found = m_statuses.find(missionId);
        return found != m_statuses.end() ? found->second : -1;
    }
    std::map<int32_t, int32_t> m_statuses;
};

class MemoryFelony final : public GarageFelony
{
public:
    float GetFelony(const VehicleBody& vehicle) const override
    {
        const auto found = m_levels.find(&vehicle);
        return found != m_levels.end() ? found->second : 0.0f;
    }
    void SetFelony(VehicleBody& vehicle, float felony) override { m_levels[&vehicle] = felony; }
    std::map<const VehicleBody*, float> m_levels;
};

/// A vehicle of a model: a definition known by its model id (its handling the class preset's until
/// the test changes it) in a least vehicle body that keeps the set-up it is given.
class GarageTestVehicle final : public LeastVehicleBody
{
public:
    void SetSetup(VehicleSetup* setup, const HandlingBlock* handling, std::span<uint8_t> state) override
    {
        m_setup = setup;
        LeastVehicleBody::SetSetup(setup, handling, state);
    }
    VehicleSetup* GetSetup() const override { return m_setup; }
    float GetDamage() override { return m_damage; }

    VehicleSetup* m_setup = nullptr;
    float m_damage = 0.0f;
};

class GarageFixture : public ::testing::Test
{
public:
    /// Model ids of the fixture's model table (0-199).
    static constexpr uint32_t kTableModels = 200;

    GarageFixture()
    {
        m_previous = GarageAccount::Get();
        GarageAccount::Install(&m_account);
        m_previousFelony = GarageFelony::Get();
        GarageFelony::Install(&m_felony);
        m_scope.SetRows({DemoVehicleData::VehicleRow{uint16_t(kTableModels - 1), "Last", 1, 0}});
        auto tree = std::make_unique<StatusTree>();
        m_tree = tree.get();
        InstallMissionProgressTree(std::move(tree));
        GarageData::EnableAllFeatures();
        GarageFlags::SetTutorial(false);
        GarageFlags::SetTestRunActive(false);
        GarageEditor::Get().ReleaseVehicle();
        GarageEditor::Get().SelectPaintPart(GarageEditor::kPartNone);
    }
    ~GarageFixture() override
    {
        GarageEditor::Get().ReleaseVehicle();
        GarageEditor::Get().SetPreviewVehicle(nullptr);
        InstallMissionProgressTree(nullptr);
        GarageAccount::Install(m_previous);
        GarageFelony::Install(m_previousFelony);
    }

    /// Puts a model word straight into a slot, with slot kind 2.
    void PutSlot(int slot, uint32_t word, uint32_t kind = GarageLayout::kEmptySlotKind)
    {
        uint8_t* const bytes = m_account.m_block.data() + GarageLayout::SlotOffset(slot);
        std::memcpy(bytes + GarageLayout::kSlotKind, &kind, sizeof kind);
        std::memcpy(bytes + GarageLayout::kModelWord, &word, sizeof word);
    }
    uint32_t SlotWord(int slot) const
    {
        uint32_t word = 0;
        std::memcpy(&word, m_account.m_block.data() + GarageLayout::SlotOffset(slot) + GarageLayout::kModelWord,
                    sizeof word);
        return word;
    }

    /// A vehicle of the model; its model block is its definition's handling, which the test may set.
    GarageTestVehicle& MakeVehicle(uint32_t modelWord)
    {
        VehicleModelSpec spec;
        spec.m_modelId = modelWord;
        VehicleDefinition& definition = m_scope.Initialise(spec);
        m_vehicles.push_back(std::make_unique<GarageTestVehicle>());
        m_vehicles.back()->m_definition = &definition;
        return *m_vehicles.back();
    }
    static HandlingBlock& Handling(GarageTestVehicle& vehicle)
    {
        return vehicle.m_definition->GetHandlingForInitialisation();
    }

    MemoryGarageAccount m_account;
    GarageAccount* m_previous = nullptr;
    MemoryFelony m_felony;
    GarageFelony* m_previousFelony = nullptr;
    VehicleDataTestScope m_scope;
    StatusTree* m_tree = nullptr;
    std::vector<std::unique_ptr<GarageTestVehicle>> m_vehicles;
    GarageEditor& m_editor = GarageEditor::Get();
};
