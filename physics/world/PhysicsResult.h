#pragma once

#include <cstdint>

/// Status answers of the physics engine's operations.
enum [[nodiscard]] EPhysicsResult : int32_t
{
    EPhysicsResult_Failure = 1,
    EPhysicsResult_Success = 2,
    /// The world's arena has no room left for a piece.
    EPhysicsResult_ArenaFull = 3,
    /// A contact was responded to.
    EPhysicsResult_Contact = 5,
    /// No response (separating or vetoed).
    EPhysicsResult_NoContact = 6,
};

/// Answers of the contact decision hook.
enum EContactDecision : int32_t
{
    /// The game handles or ignores the contact itself (the game's own "no").
    EContactDecision_Ignore = 9,
    /// The engine responds to the contact; any other answer suppresses the response.
    EContactDecision_Respond = 10,
};
