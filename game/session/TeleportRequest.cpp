/*
 * Turns the garage index waiting in the shared game flow flags into a running teleport.
 * ServeTeleportRequest checks the index through GarageTeleportHeading, builds the placement with
 * GarageTeleportTarget and hands it to the teleport state before switching play over.
 */
#include "game/session/TeleportRequest.h"

#include "core/app/flow/CompositeGameState.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/maths/MathsConstants.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "game/session/RelocationSeams.h"
#include "game/session/TeleportState.h"

#include <cmath>
#include <iterator>

bool GarageTeleportHeading(int32_t garage, float& heading)
{
    static constexpr float kHeadings[] = {kPi, 1.5f * kPi, 0.5f * kPi, 0.0f};
    if (garage < 0 || garage >= int32_t(std::size(kHeadings)))
        return false;
    heading = kHeadings[garage];
    return true;
}

Matrix44 GarageTeleportTarget(float heading, const Vector4& exitPosition)
{
    const float s = std::sin(heading);
    const float c = std::cos(heading);
    Matrix44 target;
    // At heading π/2, s is 1 and c is 0, so row 2, the forward axis, becomes (1, 0, 0).
    target.m_rows[0] = {c, 0.0f, -s, 0.0f};
    target.m_rows[1] = {0.0f, 1.0f, 0.0f, 0.0f};
    target.m_rows[2] = {s, 0.0f, c, 0.0f};
    target.m_rows[3] = {exitPosition.x, exitPosition.y, exitPosition.z, 1.0f};
    return target;
}

bool ServeTeleportRequest(CompositeGameState& play)
{
    GameFlowFlags& flags = GameFlowFlags::Get();
    const int32_t garage = flags.m_teleportRequest;
    float heading = 0.0f;
    if (!GarageTeleportHeading(garage, heading))
        return false;
    // Cleared before the state is looked up, so a valid request is used up even when no teleport
    // state is found.
    flags.m_teleportRequest = GameFlowFlags::kNoTeleportRequest;
    auto* const teleport = dynamic_cast<TeleportState*>(GetService<GameState>(EService_TeleportState));
    if (teleport == nullptr)
        return false;
    teleport->SetTarget(TeleportState::EMode_Plain,
                        GarageTeleportTarget(heading, GetRelocationWorld().GetGarageExitPosition(garage)), true);
    // The target has to be set by now, because TeleportState::Enter reads it.
    play.SwitchTo(EService_TeleportState);
    return true;
}
