#pragma once

// What the game-run picture tests share: the session they register, made once the GL context
// exists, and the player's car their cameras follow.
#include "core/maths/Matrix44.h"
#include "game/session/SessionController.h"
#include "tests/support/gl/GlDriverPin.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/system/VehicleSystem.h"

/// The game's session controller, with the GL driver pinned first (see `KeepGlDriverLoaded`).
inline void* CreatePinnedGlSession()
{
    KeepGlDriverLoaded();
    return static_cast<GameState*>(new SessionController());
}

/// The player's car's matrix (the vehicle system's first vehicle); false, and `out` unchanged,
/// while there is none.
inline bool ReadPlayerCarMatrix(Matrix44& out)
{
    const VehicleSystem* const vehicles = VehicleSystem::Get();
    if (vehicles == nullptr || vehicles->GetVehicleCount() == 0 || vehicles->GetRecord(0).m_body == nullptr)
        return false;
    vehicles->GetRecord(0).m_body->GetMatrix(out);
    return true;
}
