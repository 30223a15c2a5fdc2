#include "game/ingame/LeaveLevelState.h"

#include "core/app/flow/CompositeGameState.h"
#include "core/app/views/RendererService.h"
#include "game/flow/FlowServices.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "core/text/TextRenderer.h"
#include "core/time/BoundedWait.h"
#include "game/flow/GameFlowStates.h"
#include "game/ingame/LevelServices.h"
#include "world/seams/CharacterRosterService.h"
#include "world/levels/LevelLoader.h"

#include <strings.h>

namespace
{
/// A spooler time slice; then whether the level's files are done and the spooler reports `wanted`.
bool LevelSettledAt(ESpoolStatus wanted)
{
    const ESpoolStatus status = SpoolSlice();
    return LevelFilesDone() && status == wanted;
}
} // namespace

void LeaveLevelState::Enter()
{
    RequestRenderMode(ERenderMode_ImmediateUnload);
    BeginLeave();
    RestoreStandardFontBank();
}

void LeaveLevelState::RestoreStandardFontBank()
{
    TextRenderer* const text = GetService<TextRenderer>(EService_TextRenderer);
    if (text == nullptr)
        return;
    const int current = text->CurrentSlot();
    const char* const path = text->FontBankPath(current);
    // Only a level's own bank is swapped; with no bank held there is nothing to go back from.
    if (path == nullptr || path[0] == '\0' || strcasecmp(path, TextRenderer::kStandardFontBank) == 0)
        return;
    text->ReleaseFontBank(current);
    WaitBounded([text] { return text->PollFontLoad(); }, "the level's font bank to unload", kQuitWaitSeconds);
    if (text->AcquireFontBank(TextRenderer::kStandardFontBank) != TextRenderer::kNoSlot)
        WaitBounded([text] { return text->PollFontLoad(); }, "the standard font bank to load", kQuitWaitSeconds);
}

void LeaveLevelState::BeginLeave()
{
    m_leaving = true;
    if (StreamingFocus* focus = GetService<StreamingFocus>(EService_StreamingFocus))
        focus->Shutdown();
    DestroyService<StreamingFocus>(EService_StreamingFocus);
    if (LevelLoader* loader = GetService<LevelLoader>(EService_LevelLoader))
        loader->UnloadLevel();
    if (SpoolableResourceManager* spooler = GetSpooler())
        spooler->BeginShutdown();
}

bool LeaveLevelState::IsLevelIdle()
{
    return LevelSettledAt(ESpoolStatus_Idle);
}

bool LeaveLevelState::IsReadyToRelease()
{
    return LevelSettledAt(ESpoolStatus_OKToRelease);
}

void LeaveLevelState::Update()
{
    if (!IsReadyToRelease())
        return;
    RequestRenderMode(ERenderMode_Normal);
    CompositeGameState* const flow = GetCompositeState(EService_GameFlowState);
    if (flow == nullptr)
        return;
    // A game flow without the state sent (a level forced at start has no front end) goes through
    // the font reload back into a level.
    flow->SwitchTo(flow->HasChild(m_nextState) ? m_nextState : int(EService_FontReloadState));
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<LeaveLevelState, GameState>, EService_LeaveLevelState);
}};
