/*
 * Answers what the pause map asks about the player and carries out its teleport, looking up the
 * world, the mission tree, the police and the input at the time of the call. The object registers
 * itself as the map's game on construction and withdraws on destruction. Apart from a text buffer
 * it keeps no state of its own: a running teleport is a flag in GameFlowFlags, set when the
 * teleport starts and read back when the map asks.
 */
#include "game/session/PauseMenuMapGame.h"

#include "ai/pursuit/police/PoliceResponseService.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/input/InputService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/ProfileAccess.h"
#include "game/session/TeleportState.h"
#include "missions/progress/MissionProgressTreeService.h"
#include "missions/world/LocalisedText.h"
#include "world/seams/LoadingScreen.h"
#include "world/seams/MissionProgressTree.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

namespace
{
/// Character states from which the player may be moved: on foot, and seated.
constexpr int32_t kMovableStates[] = {1, 4};

CharacterInterface* PlayerCharacter()
{
    const GameWorld* const world = GameWorld::Get();
    return world != nullptr ? world->GetPlayerCharacter() : nullptr;
}

bool IsPursued(const CharacterInterface* character)
{
    // A dynamic_cast of a null service gives null, so an absent police service counts as not
    // pursued, and so does one of another class.
    const auto* const police =
        dynamic_cast<const PoliceResponseService*>(GetService<PoliceResponse>(EWorldService_PoliceResponse));
    return police != nullptr && police->IsPursued(character, 0);
}
} // namespace

PauseMenuMapGame::PauseMenuMapGame()
{
    SetPauseMapGame(this);
}

PauseMenuMapGame::~PauseMenuMapGame()
{
    // Another object may have been installed since, and its registration must stay.
    if (GetPauseMapGame() == this)
        SetPauseMapGame(nullptr);
}

bool PauseMenuMapGame::MayTeleport() const
{
    const CharacterInterface* const character = PlayerCharacter();
    if (character == nullptr || IsPursued(character))
        return false;
    // With no progress tree there is no mission to stand in the way, so this test passes.
    if (const MissionProgressTree* tree = MissionProgressTree::Get(); tree != nullptr && tree->IsInsideMission())
        return false;
    const int32_t state = character->GetState();
    for (const int32_t movable : kMovableStates)
    {
        if (state == movable)
            return true;
    }
    return false;
}

bool PauseMenuMapGame::IsPlayerAlive() const
{
    const CharacterInterface* const character = PlayerCharacter();
    return character != nullptr && character->GetHealth() > 0.0f;
}

bool PauseMenuMapGame::GetPlayerPosition(Vector4& out) const
{
    const CharacterInterface* const character = PlayerCharacter();
    if (character == nullptr)
        return false;
    character->GetPosition(out);
    return true;
}

bool PauseMenuMapGame::IsTeleportUnderWay() const
{
    return GameFlowFlags::Get().m_teleportRunning;
}

void PauseMenuMapGame::StartTeleport(const Vector4& destination, bool /*fade*/)
{
    auto* const teleport = dynamic_cast<TeleportState*>(GetService<GameState>(EService_TeleportState));
    auto* const play = dynamic_cast<CompositeGameState*>(GetService<GameState>(EService_PlayState));
    if (teleport == nullptr || play == nullptr)
        return;
    // Both states are known to exist by now, so the flag below is not set for a teleport that
    // cannot start. The target goes in before the switch hands control to the teleport state.
    teleport->SetTargetPosition(TeleportState::EMode_EndsMenu, destination, 0.0f, true);
    play->SwitchTo(EService_TeleportState);
    GameFlowFlags::Get().m_teleportRunning = true;
    if (LoadingScreen* loading = GetService<LoadingScreen>(EService_LoadingScreenState))
        loading->Show(false);
}

void PauseMenuMapGame::TakePointerMovement(float& x, float& y)
{
    InputService* const input = GetService<InputService>(EService_InputService);
    // Unscaled: the map applies the profile's sensitivity itself.
    x = input != nullptr ? input->Mouse().m_totalX : 0.0f;
    y = input != nullptr ? input->Mouse().m_totalY : 0.0f;
    // Reading and clearing go together: 12 units of movement are given out once, and a next call
    // with the mouse at rest gives 0.
    ClearPointerMovement();
}

float PauseMenuMapGame::GetPointerSensitivity() const
{
    PlayerProfile* const profile = GetService<PlayerProfile>(EService_PlayerProfile);
    return profile != nullptr ? ProfileCameraSettings(*profile).GetMouseSensitivity() : 1.0f;
}

const char16_t* PauseMenuMapGame::GetCurrentMissionText() const
{
    const auto* const tree = dynamic_cast<const MissionProgressTreeService*>(MissionProgressTree::Get());
    if (tree == nullptr)
        return nullptr;
    const TextRef name = tree->GetCurrentMissionText();
    if (const char16_t* const entry = FindLocalisedString(name))
        return entry;
    const char* const plain = name.GetPlainString();
    if (plain == nullptr || plain[0] == '\0')
        return nullptr;
    int i = 0;
    // At most 47 characters are copied, which leaves room for the terminator in the 48. The step
    // through uint8_t keeps a byte above 127 from being sign-extended where char is signed: 0xE9
    // becomes 0x00E9, not 0xFFE9. The buffer is overwritten by the next call that gets this far.
    for (; i + 1 < kNameChars && plain[i] != '\0'; ++i)
        m_name[i] = char16_t(uint8_t(plain[i]));
    m_name[i] = u'\0';
    return m_name;
}

void PauseMenuMapGame::ClearPointerMovement()
{
    if (InputService* input = GetService<InputService>(EService_InputService))
        input->ClearMouseMotion();
}
