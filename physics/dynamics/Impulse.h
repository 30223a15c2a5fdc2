#pragma once

#include <cstdint>

// The impulse and force operations themselves are PhysicsBody members (defined in Impulse.cpp).

/// True for states the engine does not integrate: frozen, asleep, static and immovable.
bool IsNotSimulated(int32_t state);
