#pragma once

#include "vehicles/dynamics/WheelState.h"

#include <cstdint>

/// The records of two wheels of a pair (front 0 and 2, rear 1 and 3, 4 and 5, 6 and 7), lent to a
/// car by the vehicle system.
struct WheelPairBlock
{
    WheelState m_wheels[2];
    WheelDrawRecord m_drawing[2];
};

/// Where a car's dynamics take their wheel-pair blocks from and give them back (the vehicle system).
class WheelBlockSource
{
public:
    virtual ~WheelBlockSource() = default;
    /// A fresh block, or null when none is left.
    virtual WheelPairBlock* TakeDynamicsBlock() = 0;
    /// Gives a block back when it came from here, and clears the reference; others are left alone.
    virtual void ReturnDynamicsBlock(WheelPairBlock*& block) = 0;
};
