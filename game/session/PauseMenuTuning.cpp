// The tuning pages of a test run's pause menu: the six parameters of the player's vehicle, each
// stepped by 2 % of its range within its limits while its part is fitted.
#include "game/session/PauseMenuHandler.h"

#include "core/app/seams/CharacterInterface.h"
#include "core/registry/ServiceTable.h"
#include "game/session/PlayServices.h"
#include "game/session/QueryAnswers.h"
#include "ui/GuiQueryChannel.h"
#include "ui/MenuManager.h"
#include "vehicles/VehicleSetup.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

// Rows are indexed by parameter number, the same index that GetTuningFactor, SetTuningFactor,
// m_selectedTuning and m_tuningBackup take, so their order must match VehicleTuningRange and
// kTuningEnableBit. Each name is the suffix that the menu's names carry, as in tr_tune_rideh.
const TuningLimit TuningLimits[kTuningParameterCount] = {
    {"springs", VehicleTuningRange[0].m_min, VehicleTuningRange[0].m_max, VehicleTuningRange[0].m_default,
     VehicleSetup::kTuningEnableBit[0]},
    {"dampers", VehicleTuningRange[1].m_min, VehicleTuningRange[1].m_max, VehicleTuningRange[1].m_default,
     VehicleSetup::kTuningEnableBit[1]},
    {"rideh", VehicleTuningRange[2].m_min, VehicleTuningRange[2].m_max, VehicleTuningRange[2].m_default,
     VehicleSetup::kTuningEnableBit[2]},
    {"brake", VehicleTuningRange[3].m_min, VehicleTuningRange[3].m_max, VehicleTuningRange[3].m_default,
     VehicleSetup::kTuningEnableBit[3]},
    {"fdownforce", VehicleTuningRange[4].m_min, VehicleTuningRange[4].m_max, VehicleTuningRange[4].m_default,
     VehicleSetup::kTuningEnableBit[4]},
    {"rdownforce", VehicleTuningRange[5].m_min, VehicleTuningRange[5].m_max, VehicleTuningRange[5].m_default,
     VehicleSetup::kTuningEnableBit[5]},
};

namespace
{
// The share of the whole range that one press moves, so about fifty presses cross it from end to
// end.
constexpr float kTuningStep = 0.02f;

/// The tuning record of the player's vehicle; null on foot or without a world.
VehicleSetup* PlayerTuning()
{
    // Any link of this chain may be missing; a null is carried through to the result, so callers
    // test only that.
    GameWorld* const world = GetService<GameWorld>(EWorldService_GameWorld);
    PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
    CharacterInterface* const character = player != nullptr ? player->GetCharacter() : nullptr;
    VehicleBody* const vehicle = character != nullptr ? character->GetCurrentVehicle() : nullptr;
    return vehicle != nullptr ? vehicle->GetSetup() : nullptr;
}

bool IsLocked(const VehicleSetup* setup, int parameter)
{
    // A missing tuning record counts as locked, so without a vehicle the pages report each
    // parameter as locked and open none.
    return setup == nullptr || !setup->HasFittedBit(TuningLimits[parameter].m_unlockBit);
}

/// The parameter a name ends with after its prefix; -1 when none.
int ParameterOf(const char* name, const char* prefix)
{
    // Both comparisons ignore case. With the prefix tr_tune_ of 8 characters, tr_tune_brake leaves
    // brake and gives 3; the rest must match a row's name in full.
    const size_t length = std::strlen(prefix);
    if (strncasecmp(name, prefix, length) != 0)
        return -1;
    for (int parameter = 0; parameter < kTuningParameterCount; ++parameter)
    {
        if (strcasecmp(name + length, TuningLimits[parameter].m_name) == 0)
            return parameter;
    }
    return -1;
}

} // namespace

void PauseMenuHandler::StepTuning(float fraction)
{
    VehicleSetup* const setup = PlayerTuning();
    const TuningLimit& limit = TuningLimits[m_selectedTuning];
    if (setup == nullptr)
        return;
    // The fraction is scaled by the parameter's own range. For a range of 0.5 to 2.5, a fraction
    // of 0.02 adds 0.04; from 2.48 the sum 2.52 is clamped to 2.5.
    const float value = setup->GetTuningFactor(m_selectedTuning) + fraction * (limit.m_maximum - limit.m_minimum);
    setup->SetTuningFactor(m_selectedTuning, std::clamp(value, limit.m_minimum, limit.m_maximum));
}

// Names arrive for both commands and queries: commands act on the vehicle, the menus or the
// selection, while queries leave their answer in the query channel through QueryAnswers.
bool PauseMenuHandler::HandleTuning(const char* name)
{
    if (strncasecmp(name, "tr_", 3) != 0)
        return false;
    VehicleSetup* const setup = PlayerTuning();
    MenuManager* const menus = Menus();
    auto is = [name](const char* text) { return strcasecmp(name, text) == 0; };
    if (is("tr_resume"))
        Close();
    else if (is("tr_return_garge"))
        PostEvent("vedit_enter");
    else if (is("tr_backup") || is("tr_restore"))
    {
        // One loop serves both directions. Without a vehicle it runs zero times, so the backup
        // keeps what it held.
        for (int parameter = 0; setup != nullptr && parameter < kTuningParameterCount; ++parameter)
        {
            if (is("tr_backup"))
                m_tuningBackup[parameter] = setup->GetTuningFactor(parameter);
            else
                setup->SetTuningFactor(parameter, m_tuningBackup[parameter]);
        }
    }
    else if (is("tr_accept"))
    {
        // No values are written here, because each step has already changed the vehicle's factor;
        // accepting only leaves the page.
        if (menus != nullptr)
            menus->Back(kMenuId, false);
    }
    else if (is("tr_dec_generic") || is("tr_inc_generic"))
        StepTuning(is("tr_inc_generic") ? kTuningStep : -kTuningStep);
    else if (is("tr_val_generic"))
    {
        const TuningLimit& limit = TuningLimits[m_selectedTuning];
        const float value = setup != nullptr ? setup->GetTuningFactor(m_selectedTuning) : limit.m_minimum;
        // The place within the range as a percentage: for 0.5 to 2.5, a factor of 1.0 gives 100 /
        // 2 * 0.5 = 25. Without a vehicle the value is the minimum, so the answer is 0.
        QueryAnswers::Float(100.0f / (limit.m_maximum - limit.m_minimum) * (value - limit.m_minimum));
    }
    else if (is("tr_advtext"))
        QueryAnswers::Int(m_selectedTuning);
    else if (const int tune = ParameterOf(name, "tr_tune_"); tune >= 0)
    {
        // A locked parameter is refused here, before the selection changes; StepTuning does not
        // test the fitted bit itself.
        if (!IsLocked(setup, tune))
        {
            // Set before the screen opens, since the generic names act on the selection rather
            // than naming a parameter.
            m_selectedTuning = tune;
            if (menus != nullptr)
                (void)menus->OpenScreen("TRTuneA", kMenuId, false);
        }
    }
    else if (const int locked = ParameterOf(name, "tr_val_adv_"); locked >= 0)
        QueryAnswers::Int(IsLocked(setup, locked) ? 1 : 0);
    else if (const int line = ParameterOf(name, "tr_stat_np_"); line >= 0)
        QueryAnswers::State(line == m_selectedTuning ? 0 : 2);
    // Also reached by tr_ names that match no branch, so the whole prefix counts as handled.
    return true;
}
