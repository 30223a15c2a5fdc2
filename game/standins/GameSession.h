#pragma once

class InGameRootState;

/// The session of play, at its least behaviour: its start makes the world services the level states
/// use (the spooler, the level loader, the streaming focus, the character roster and the game
/// clock); its destruction ends the session and destroys them, with the vehicle system the level
/// start made. Service 1, made by the in-game root. The world services proper come with the
/// game world.
class GameSession
{
public:
    GameSession() = default;
    /// Destroys the world services the session holds.
    virtual ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    virtual void Start(InGameRootState& root);
};
