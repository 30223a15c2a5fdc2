/*
 * Turns the result of a static data check into a fixed English phrase for warnings.
 */
#include "world/static/StaticDataCheck.h"

// Answers a string literal for every input, so the caller neither frees the text nor tests it for
// null. The limits 4128, 16 and 80 are spelled out in the phrases and have to change together with
// the limits they describe.
const char* DescribeStaticDataCheck(EStaticDataCheck check)
{
    switch (check)
    {
    case EStaticDataCheck_Sound: return "sound";
    case EStaticDataCheck_Truncated: return "too short for its head";
    case EStaticDataCheck_PlacementsOutside: return "placements outside the data";
    case EStaticDataCheck_TooManyPlacements: return "more than 4128 placements";
    case EStaticDataCheck_BoundsOutOfOrder: return "range bounds out of order or past the placement count";
    case EStaticDataCheck_NodeOutside: return "a node or child past the node array";
    case EStaticDataCheck_LevelTooDeep: return "a quadtree level of 16 or more";
    case EStaticDataCheck_ChildNotDeeper: return "a child no deeper than its parent";
    case EStaticDataCheck_SharedChild: return "a node reached twice";
    case EStaticDataCheck_IndexListOutside: return "index-list entries past the list";
    case EStaticDataCheck_BadGeometry: return "unusable cell geometry";
    case EStaticDataCheck_TooManyRooms: return "more than 80 rooms";
    case EStaticDataCheck_TableOutside: return "a room, instance, portal or box table outside the data";
    case EStaticDataCheck_RangeOutside: return "a room's instance, portal or box range past its table";
    case EStaticDataCheck_PortalTargetOutside: return "a portal target past the room count";
    case EStaticDataCheck_PlacementIndexOutside: return "a placement index past the instance block";
    }
    // Reached only by a value outside the enumeration, since each case returns. Without a default
    // label, a compiler can still warn when a new enumerator has no phrase.
    return "unknown fault";
}
