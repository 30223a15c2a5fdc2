#pragma once

#include <cstdint>

/// States of the broadphase's collision-pass iterator, in the order the candidates come.
enum EPairIterationState : int32_t
{
    EPairIterationState_Idle = 0,
    /// Items of the item buffer (single-cell regions).
    EPairIterationState_ItemBuffer = 1,
    /// The static items cached by every active entry, head first.
    EPairIterationState_EntryCaches = 2,
    /// The active pairs of the pair matrix.
    EPairIterationState_BodyPairs = 3,
    EPairIterationState_BodyPairsContinued = 4,
    /// The forced pairs, those added during the pass included.
    EPairIterationState_ForcedPairs = 5,
};

/// States of the broadphase's query iterator.
enum EQueryIterationState : int32_t
{
    EQueryIterationState_Idle = 0,
    EQueryIterationState_ItemBuffer = 1,
    EQueryIterationState_FirstCache = 2,
    EQueryIterationState_SecondCache = 3,
    EQueryIterationState_Bodies = 4,
};
