#pragma once

#include <cstdint>

/// What checking a piece of static world data found: sound, or the first fault that refuses it.
enum EStaticDataCheck : int32_t
{
    EStaticDataCheck_Sound = 0,
    /// No data, or too short for its head.
    EStaticDataCheck_Truncated,
    /// The placements lie outside the data or are misaligned.
    EStaticDataCheck_PlacementsOutside,
    /// More placements than a set's activation bits cover.
    EStaticDataCheck_TooManyPlacements,
    /// The five range bounds fall or pass the placement count.
    EStaticDataCheck_BoundsOutOfOrder,
    /// A node, or a child number, past the node array, or the array outside the data.
    EStaticDataCheck_NodeOutside,
    /// A node at level 16 or deeper.
    EStaticDataCheck_LevelTooDeep,
    /// A child no deeper than its parent.
    EStaticDataCheck_ChildNotDeeper,
    /// A node reached twice.
    EStaticDataCheck_SharedChild,
    /// Index-list entries past the list, or the list outside the data.
    EStaticDataCheck_IndexListOutside,
    /// Cell geometry that is not finite or not positive.
    EStaticDataCheck_BadGeometry,
    /// More rooms than the walks keep.
    EStaticDataCheck_TooManyRooms,
    /// A table (rooms, room instances, portals, boxes) outside the data or misaligned.
    EStaticDataCheck_TableOutside,
    /// A room's instance, portal or box range past its table.
    EStaticDataCheck_RangeOutside,
    /// A portal leading to a room the table does not have.
    EStaticDataCheck_PortalTargetOutside,
    /// An index list or room naming a placement the instance block does not have.
    EStaticDataCheck_PlacementIndexOutside,
};

/// A short description of the fault for development warnings.
const char* DescribeStaticDataCheck(EStaticDataCheck check);
