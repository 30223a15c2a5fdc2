/*
 * Compares typed text with a fixed table of codes and grants the reward of the one that matches.
 * Check finds the code and Apply does the work: sound, profile and, for two of the rewards, an
 * immediate effect in the garage or on the player. A missing profile or world is skipped, and the
 * match is still returned.
 */
#include "game/session/CheatCodeChecker.h"

#include "control/player/HumanPlayer.h"
#include "control/player/PlayerController.h"
#include "core/registry/ServiceTable.h"
#include "game/profile/PlayerProfile.h"
#include "game/garage/GarageData.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"

// Each text must fit 12 chars with its terminator, so at most 11 letters; rewards are not table
// positions.
const CheatCodeChecker::Code CheatCodeChecker::kCodes[8] = {
    {1, "PEXWINT"},  {2, "MOTRAKE"},  {3, "VASKIDRU"},  {4, "TELKOSP"},
    {5, "BRUNDAXI"}, {6, "QUELMAST"}, {10, "HORTIVEL"}, {11, "DENBLUX"},
};

namespace
{
/// Whether the typed text is the code exactly: same length, every character the same.
bool Matches(const char16_t* text, const char* code)
{
    size_t i = 0;
    // A text shorter than the code fails at its own terminator, so nothing beyond it is read.
    for (; code[i] != 0; ++i)
    {
        if (text[i] != char16_t(uint8_t(code[i])))
            return false;
    }
    return text[i] == 0;
}
} // namespace

int CheatCodeChecker::Check(const char16_t* text)
{
    // Reset first, so null or unknown text does not leave an older reward as the last result.
    m_lastResult = kNoMatch;
    if (text == nullptr)
        return m_lastResult;
    for (const Code& code : kCodes)
    {
        if (Matches(text, code.m_text))
        {
            Apply(code.m_reward);
            m_lastResult = code.m_reward;
            break;
        }
    }
    return m_lastResult;
}

void CheatCodeChecker::Apply(int reward)
{
    if (!m_sound.IsPlaying())
        m_sound.Play(kSoundSlot, kSoundId, 1.0f, 1.0f);
    PlayerProfile* const profile = GetService<PlayerProfile>(EService_PlayerProfile);
    if (profile != nullptr)
        profile->EarnReward(reward);
    if (reward != kAllWeaponsReward && reward != kAllVehiclesReward)
        return;
    // A code only ever switches its reward on.
    if (profile != nullptr && !profile->IsRewardUnlocked(reward))
        profile->SwitchRewardOn(reward);
    if (reward == kAllVehiclesReward)
    {
        GarageData::StoreAllVehicles();
        return;
    }
    GameWorld* const world = GetService<GameWorld>(EWorldService_GameWorld);
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    if (PlayerController* controller = player != nullptr ? player->GetController() : nullptr)
        controller->GiveAllWeapons();
}
