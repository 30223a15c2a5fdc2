// The garage state's game tick, as a fraction of the game's 8.33 ms step: the player's car on the
// turntable (its camera orbit worked out and pulled in by a ray every tick) and the garage menu
// open, its main page and stats bars asking their queries of the garage every tick through the
// query channel.
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/codec/ProfileBlocks.h"
#include "game/codec/ProfileLayout.h"
#include "game/garage/GarageAccount.h"
#include "game/garage/GarageData.h"
#include "game/garage/GarageEditor.h"
#include "game/ingame/GarageState.h"
#include "game/session/RelocationSeams.h"
#include "ui/GuiQueryChannel.h"
#include "ui/MenuManager.h"

#include "bench/BenchVehicleSystem.h"
#include "bench/KeepResult.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr double kStepSeconds = 1.0 / 120.0;

// Holds the whole account in memory: every reward reads as neither earned nor unlocked, and
// switching one on or off changes nothing, so the account's answers differ only through the money
// and the garage block.
class BenchAccount final : public GarageAccount
{
public:
    // The member initialiser has already sized m_block to GarageLayout::kSize when this body runs,
    // so the fill has its full buffer to write into.
    BenchAccount() { FillFreshGarageBlock(m_block.data()); }
    // A view of m_block itself, not a copy: writes through the span change the account, and the
    // span must not outlive it.
    std::span<uint8_t> GetGarageBlock() override { return m_block; }
    int32_t GetMoney() const override { return m_money; }
    void SetMoney(int32_t amount) override { m_money = amount; }
    bool IsRewardEarned(int) const override { return false; }
    bool IsRewardUnlocked(int) const override { return false; }
    void SwitchRewardOn(int) override {}
    void SwitchRewardOff(int) override {}
    std::vector<uint8_t> m_block = std::vector<uint8_t>(GarageLayout::kSize);
    int32_t m_money = 5000;
};

// Stands at garage position 0, the same point the car is spawned at. The vehicle stays null until
// the benchmark has spawned one.
class BenchPlayer final : public RelocationPlayer
{
public:
    Vector4 GetPosition() const override { return GarageData::GetGaragePosition(0); }
    VehicleBody* GetCurrentVehicle() const override { return m_vehicle; }
    VehicleBody* m_vehicle = nullptr;
};

/// The garage menu open on its main page with the stats bars: each update asks what those
/// widgets ask.
class QueryingMenus final : public MenuManager
{
public:
    explicit QueryingMenus(GuiQueryChannel& channel) : m_channel(channel) {}
    // Loads no data and reports success; only the id is kept, so a second load replaces the first.
    bool LoadMenu(const char*, int id, bool) override
    {
        m_loaded = id;
        return true;
    }
    bool IsLoaded(int id) const override { return id == m_loaded; }
    void OpenMenu(int id) override { m_open = id; }
    bool IsOpen(int id) const override { return id == m_open; }
    // Asks its 22 queries (one quad, 15 states, 6 bars) on each call, without looking at whether a
    // menu is open.
    void Update(int) override
    {
        static constexpr const char* kStates[] = {
            "ve_stat_exit",       "ve_stat_save",        "ve_stat_testrun",
            "ve_stat_buyparts",   "ve_stat_repair",      "ve_stat_maskid",
            "ve_stat_vsel_start", "ve_stat_tel_enter",   "ve_stat_cat0",
            "ve_stat_cat1",       "ve_stat_cat2",        "ve_stat_cat3",
            "ve_stat_vsel_race",  "ve_stat_vsel_sports", "ve_stat_pp_sus_tick_springs"};
        static constexpr const char* kBars[] = {"ve_stat_progress_handling", "ve_stat_progress_speed",
                                                "ve_stat_progress_accel",    "ve_stat_progress_nitro",
                                                "ve_stat_progress_damage",   "ve_stat_progress_felony"};
        int32_t sum = m_channel.QueryQuad("ve_stat_val_credit").m_values[0];
        for (const char* query : kStates)
            sum += m_channel.QueryInt(-1, query);
        float bars = 0.0f;
        for (const char* query : kBars)
            bars += m_channel.QueryFloatPair(query).m_first;
        KeepResult(sum);
        KeepResult(bars);
    }

private:
    GuiQueryChannel& m_channel;
    int m_loaded = kNoMenu;
    int m_open = kNoMenu;
};

void BM_GarageStateUpdate(benchmark::State& state)
{
    BenchVehicleSystem vehicles;
    BenchAccount account;
    // Kept so that the account installed before the run can be put back at the end.
    GarageAccount* const previousAccount = GarageAccount::Get();
    GarageAccount::Install(&account);
    EventDispatcher events;
    GuiQueryChannel channel;
    // The services are registered by the address of locals, so each entry has to be cleared again
    // before this function returns.
    SetService<EventDispatcher>(EService_EventDispatcher, &events);
    SetService<GuiQueryChannel>(EService_GuiQueryChannel, &channel);
    QueryingMenus menus(channel);
    SetService<MenuManager>(EService_MenuManager, &menus);

    BenchPlayer player;
    uint32_t model = vehicles.m_modelId;
    player.m_vehicle =
        vehicles.m_system->SpawnVehicle(model, GarageData::GetGaragePosition(0), 0.0f, false, false, false);
    InstallRelocationSeams(&player, nullptr);
    {
        // The inner scope destroys the garage state while the services and seams it ran with are
        // still in place.
        GarageState garage;
        garage.Enter();
        // One update before the check and the timing, so the first tick after entering is not
        // measured.
        garage.Update();
        // The null test matters: after a failed spawn, a null preview vehicle would equal the null
        // player vehicle and pass the comparison.
        if (player.m_vehicle == nullptr || GarageEditor::Get().GetPreviewVehicle() != player.m_vehicle ||
            !menus.IsOpen(GarageState::kMenuId))
            state.SkipWithError("the car is not on the turntable or the menu is not open");
        else
        {
            for (auto _ : state)
            {
                garage.Update();
                KeepResult(garage.GetTurntable().GetCameraMatrix());
            }
        }
        // Runs on the skipped path too, so Enter is matched either way.
        garage.Exit();
    }
    // Rate and invert together give elapsed time over iterations times the step: 1000 updates in
    // 0.0833 s against 8.33 s of steps give 0.01, one hundredth of a step.
    state.counters["share_of_step"] = benchmark::Counter(double(state.iterations()) * kStepSeconds,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The editor is not owned here, so it gives up the car while the vehicle system that spawned
    // it still exists. The rest is undone in the reverse order of its installation.
    GarageEditor::Get().ReleaseVehicle();
    InstallRelocationSeams(nullptr, nullptr);
    SetService<MenuManager>(EService_MenuManager, nullptr);
    SetService<GuiQueryChannel>(EService_GuiQueryChannel, nullptr);
    SetService<EventDispatcher>(EService_EventDispatcher, nullptr);
    GarageAccount::Install(previousAccount);
}
BENCHMARK(BM_GarageStateUpdate);
} // namespace
