#pragma once

#include "core/registry/ServiceTypes.h"
#include "core/registry/ServiceIds.h"
/// The session of play (service 1): it owns the services that live as long as the player is in
/// the in-game part of the game flow, across level loads and restarts. Start creates them in one
/// fixed order and binds the spooler's resource kinds to their owners; the destructor tears them
/// down in a fixed order. Made and started by the in-game root on entering, destroyed on leaving.
class GameSession
{
public:
    GameSession() = default;
    /// The teardown.
    virtual ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    /// The start-up; stores the session itself in `self`.
    virtual void Start(GameSession*& self);
};

TAMSOL_SERVICE_TYPE(EService_GameSession, GameSession);
