/*
 * Translates the type bytes of a mission file into names and object types, and names back into
 * bytes. Node names sit in an array indexed by the byte itself, while actor and node classes sit
 * in rows that are scanned for a matching byte. Node and actor bytes are separate numberings: 3 is
 * a timer as a node and a VehicleInstance as an actor. All the tables are constant, so the
 * functions share no changing state and can be called in any order, and the names they return need
 * no freeing.
 */
#include "missions/files/MissionNodeTypes.h"

#include <cstring>

namespace
{
// Given out for display and never matched by FindMissionNodeType, so looking this text up answers
// -1 and not the byte it came from.
constexpr const char* kUnnamed = "Oh bugger!";

// A name's position is its type byte, so an entry added or removed in the middle renames every
// byte after it. The null runs hold the places: 38 to 99 are empty so that
// MNTYPE_CIVILIAN_TRAFFIC_CONTROL lands on 100, and the single null at 149 keeps
// MNTYPE_NETWORK_START on 150. A new name should replace the null at its own byte. Too few entries
// would still compile, with the rest filled with nulls.
constexpr const char* kNodeTypeNames[256] = {
    "MNTYPE_BASE",
    "MNTYPE_LOGIC_START",
    "MNTYPE_DEBUG_TEXT",
    "MNTYPE_TIMER",
    "MNTYPE_COUNTER_WATCH",
    "MNTYPE_MISSION_COMPLETE",
    "MNTYPE_FAIL_MISSION",
    "MNTYPE_COMMENT",
    "MNTYPE_GROUP_BROADCAST",
    "MNTYPE_DEAD_NODE",
    "MNTYPE_RANDOM",
    "MNTYPE_CONVERTER",
    "MNTYPE_AREA_WATCH",
    "MNTYPE_ACTION_BUTTON_WATCH",
    "MNTYPE_CAMERA_SELECT",
    "MNTYPE_ACCUMULATOR",
    "MNTYPE_VEHICLE_WATCH",
    "MNTYPE_COUNTER_CONTROL",
    "MNTYPE_CHARACTER_CONTROL",
    "MNTYPE_CHARACTER_WATCH",
    "MNTYPE_ANIMATION_CONTROL",
    "MNTYPE_OBJECT_WATCH",
    "MNTYPE_COLLISION_WATCH",
    "MNTYPE_OBJECT_CONTROL",
    "MNTYPE_DISPLAY_MESSAGE",
    "MNTYPE_FMV_START",
    "MNTYPE_HARD_CODED",
    "MNTYPE_PLAY_AUDIO",
    "MNTYPE_OVERLAY_CLOCK_CONTROL",
    "MNTYPE_OVERLAY_CLOCK_WATCH",
    "MNTYPE_PROXIMITY_CHECK",
    "MNTYPE_ITERATOR",
    "MNTYPE_VOLUME_WATCH",
    "MNTYPE_ACTOR_ENABLE_DISABLE",
    "MNTYPE_LOGIC_STOP",
    "MNTYPE_TALLY",
    "MNTYPE_MISSION_START",
    "MNTYPE_ACTOR_SET_ENABLE_DISABLE",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "MNTYPE_CIVILIAN_TRAFFIC_CONTROL",
    "MNTYPE_ACTOR_CREATION",
    "MNTYPE_COP_CONTROL",
    "MNTYPE_CIVILIAN_VEHICLE_TYPE_CONTROL",
    "MNTYPE_GOON_VEHICLE_CONTROL",
    "MNTYPE_PEDESTRIAN_DENSITY_CONTROL",
    "MNTYPE_TRAIN_CONTROL",
    "MNTYPE_VEDIT_CONTROL",
    "MNTYPE_IGCS_MODE_CONTROL",
    "MNTYPE_PLAYER_PROFILE_CONTROL",
    "MNTYPE_PLAYER_PROFILE_WATCH",
    "MNTYPE_PLAY_FMV",
    "MNTYPE_SCREEN_FADE",
    "MNTYPE_TIME_OF_DAY_CONTROL",
    "MNTYPE_TIME_OF_DAY_WATCH",
    "MNTYPE_COUNTDOWN_INTRO",
    "MNTYPE_HUD_BAR_CONTROL",
    "MNTYPE_HUD_BAR_INITIALISE",
    "MNTYPE_HUD_BAR_WATCH",
    "MNTYPE_HUD_CLOCK_CONTROL",
    "MNTYPE_HUD_CLOCK_WATCH",
    "MNTYPE_HUD_DISTANCE_CONTROL",
    "MNTYPE_INPUT_CONTROL",
    "MNTYPE_INPUT_WATCH",
    "MNTYPE_MOTION_BLUR",
    "MNTYPE_CAMERA_CONTROL",
    "MNTYPE_SHELL_SHOCK",
    "MNTYPE_REAR_VEHICLE_SHOOTING",
    "MNTYPE_NETWORK_RESPAWN",
    "MNTYPE_CAMERA_FLASH",
    "MNTYPE_AI_CONVOY",
    "MNTYPE_RANDOM_TIMER",
    "MNTYPE_NETWORK_END",
    "MNTYPE_TESSIKO_TAMPERED_VEHICLE",
    "MNTYPE_SCREEN_SHAKE_EFFECT",
    "MNTYPE_PROP_HIDE",
    "MNTYPE_CIVILIAN_TRAFFIC_OVERRIDE",
    "MNTYPE_NETWORK_PLAYER_CONTROL",
    "MNTYPE_NETWORK_GAME_WATCH",
    "MNTYPE_NETWORK_RESULTS",
    "MNTYPE_NETWORK_MESSAGE",
    "MNTYPE_NETWORK_DEBUG",
    "MNTYPE_HUD_ITEM_FLASH",
    "MNTYPE_CHASER_WATCH",
    "MNTYPE_AMBIENT_MUSIC",
    "MNTYPE_CHARACTER_FACE_DRAW_TARGET",
    "MNTYPE_CHARACTER_FACE_DRAW_TARGET_SHOOT",
    "MNTYPE_MISSION_STATUS_WATCH",
    "MNTYPE_MISSION_STATUS_CONTROL",
    nullptr,
    "MNTYPE_NETWORK_START",
    "MNTYPE_NETWORK_STATUS_WATCH",
    "MNTYPE_NETWORK_COUNTER_CONTROL",
    "MNTYPE_NETWORK_COUNTER_WATCH",
    "MNTYPE_NETWORK_DATA_CONTROL",
    "MNTYPE_NETWORK_DATA_WATCH",
    "MNTYPE_NETWORK_PLAYER_PLAYER_COLLISION",
    "MNTYPE_NETWORK_TIMER",
    "MNTYPE_CHARACTERPATHMOVE",
    "MNTYPE_CHARACTERDRAWWEAPON",
    "MNTYPE_CHARACTERSHOOT",
    "MNTYPE_CHARACTERGETOUTOFVEHICLE",
    "MNTYPE_CHARACTERGETINTOVEHICLE",
    "MNTYPE_AI_GOTO",
    "MNTYPE_AI_CHASE",
    "MNTYPE_AI_AVOID",
    "MNTYPE_AI_WANDER",
    "MNTYPE_LAUNCH_VEDIT",
    "MNTYPE_CHARACTERTARGET",
    "MNTYPE_CHARACTERFACE",
    "MNTYPE_COLLECTABLE_WATCH",
    "MNTYPE_PROP_WATCH",
    "MNTYPE_SWITCH_WATCH",
    "MNTYPE_CHARACTERCROUCH",
    "MNTYPE_CHARACTERWATCHWEAPONDRAWN",
    "MNTYPE_CHARACTERWATCHCROUCHED",
    "MNTYPE_CHARACTERWATCHTARGETEDBYPLAYER",
    "MNTYPE_CHARACTERWATCHFACEDBYPLAYER",
    "MNTYPE_CHARACTER_WATCH_IS_IN_VEHICLE",
    "MNTYPE_CHARACTERROUTEFINDMOVE",
    "MNTYPE_VEHICLEPATHMOVE",
    "MNTYPE_TUTORIAL_MESSAGE",
    "MNTYPE_ATTACH_OBJECT",
    "MNTYPE_CHARACTER_HEALTH_CONTROL",
    "MNTYPE_FELONY_CONTROL",
    "MNTYPE_HELICOPTER_CONTROL",
    "MNTYPE_OBJECTIVE_CONTROL",
    "MNTYPE_PROP_CONTROL",
    "MNTYPE_RANDOM_ACTOR_ENABLE",
    "MNTYPE_TELEPORT",
    "MNTYPE_TRAIN_MOVE",
    "MNTYPE_VEHICLE_CONTROL",
    "MNTYPE_PROP_MOVE",
    "MNTYPE_AI_NEGOTIATOR",
    "MNTYPE_AI_PATH",
    "MNTYPE_AI_RACETRACK",
    "MNTYPE_AI_STOP",
    "MNTYPE_CHARACTERPATHATTACK",
    "MNTYPE_CHARACTERWATCHLINEOFSIGHT",
    "MNTYPE_CHARACTERWATCHRELOADING",
    "MNTYPE_CHARACTERWATCH_ALERTED",
    "MNTYPE_CHARACTERWATCH_SHOOTING",
    "MNTYPE_PLAY_STREAMED_AUDIO",
    "MNTYPE_NETWORK_PLAYER_WATCH",
    "MNTYPE_PEDESTRIAN_DENSITY_OVERRIDE",
    "MNTYPE_VEHICLE_PART_CONTROL",
    "MNTYPE_CHARACTER_ANIMATION_CONTROL",
    "MNTYPE_DESTROY_ACTORS_IN_VOLUME",
    "MNTYPE_DESTROY_CIVILIAN_TRAFFIC",
    "MNTYPE_DESTROY_PEDESTRIANS",
    "MNTYPE_HUD_LAP_COUNTER_CONTROL",
    "MNTYPE_HUD_LAP_COUNTER_WATCH",
    "MNTYPE_CHARACTERATTACK",
    "MNTYPE_HELICOPTERPATHMOVE",
    "MNTYPE_HELICOPTER_WATCH",
    "MNTYPE_CIVILIANEXCLUSION",
    "MNTYPE_MUSIC_CONTROL",
    "MNTYPE_GIVE_WEAPON_TO_PLAYER",
    "MNTYPE_CHARACTER_SOUND_CONTROL",
    "MNTYPE_COP_DIFFICULTY_CONTROL",
    "MNTYPE_MISSION_STATUS_ACTOR_SET_CONTROL",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "MNTYPE_INVALID",
};

// One actor type byte with the class it selects. The byte and the object type overlap in range and
// are easily swapped: byte 112 selects object type 122, GadgetInstance, while object type 112 is
// VehicleInstance, selected by byte 3.
struct ActorTypeRow
{
    uint8_t m_type;
    int32_t m_objectType;
    // Null where the byte has an object type but no class name, as for byte 120 with object type
    // 133.
    const char* m_className;
};

// The bytes have gaps, such as 11 to 102, so they are searched for and not used as an index.
// Bytes, object types and class names each occur once, which lets the lookups stop at the first
// match and lets a class name lead back to a single byte.
constexpr ActorTypeRow kActorTypes[] = {
    {2, 114, "CharacterInstance"},
    {3, 112, "VehicleInstance"},
    {4, 116, "AttachedPrimitiveInstance"},
    {8, 129, "EffectEmitterInstance"},
    {9, 125, "LookAtPointInstance"},
    {10, 113, "PathInstance"},
    {103, 121, "PickupInstance"},
    {105, 120, "PointInstance"},
    {106, 118, "MissionEventMarker"},
    {110, 119, "PrimitiveInstance"},
    {111, 123, "AnimatedPropInstance"},
    {112, 122, "GadgetInstance"},
    {113, 130, "WalkInTriggerInstance"},
    {114, 128, "AiSpawnPointInstance"},
    {115, 124, "MissionLocationInstance"},
    {116, 131, "TrackInstance"},
    {117, 126, "AudioEmitterInstance"},
    {118, 132, "CopSpawnInstance"},
    {120, 133, nullptr},
    {121, 127, "DepthPrimitiveInstance"},
};
} // namespace

const char* MissionNodeTypeName(uint8_t type)
{
    // A byte cannot index past the 256 entries, so the one case to handle is a null entry: 149
    // gives the placeholder, 150 gives MNTYPE_NETWORK_START.
    return kNodeTypeNames[type] != nullptr ? kNodeTypeNames[type] : kUnnamed;
}

int32_t FindMissionNodeType(const char* name)
{
    // The null test sits in the loop condition, so a null name skips the loop and answers -1.
    for (int32_t i = 0; i < 256 && name != nullptr; ++i)
    {
        // Empty entries must be skipped before the comparison, as strcmp may not be given a null
        // pointer. MNTYPE_INVALID is an ordinary entry and answers 255, not -1.
        if (kNodeTypeNames[i] != nullptr && std::strcmp(kNodeTypeNames[i], name) == 0)
            return i;
    }
    return -1;
}

MissionActorClass MissionActorTypeToClass(uint8_t type)
{
    for (const ActorTypeRow& row : kActorTypes)
    {
        // A null class name does not mean that the byte was not found: 120 answers object type 133
        // without a name, while an unlisted byte such as 5 answers 336 without a name. Test the
        // object type to tell them apart.
        if (row.m_type == type)
            return MissionActorClass{row.m_objectType, row.m_className};
    }
    return MissionActorClass{};
}

int32_t FindMissionActorType(const char* className)
{
    for (const ActorTypeRow& row : kActorTypes)
    {
        // Both sides are tested because byte 120's row has no name and the caller may pass null.
        // That row can therefore never match, and a null argument runs through the table to -1.
        if (row.m_className != nullptr && className != nullptr && std::strcmp(row.m_className, className) == 0)
            return row.m_type;
    }
    return -1;
}

namespace
{
// One node type byte with its object type, used by both tables below. No byte stands in both
// tables, and each listed byte also has a name, but not the reverse: 7, MNTYPE_COMMENT, has a name
// and no row.
struct NodeClassRow
{
    uint8_t m_type;
    // Sixteen bits hold the object types listed, the largest being 290; the value is widened when
    // it is returned.
    int16_t m_objectType;
};

// The bytes that select a node class, with its object type; two pairs share a class.
constexpr NodeClassRow kNodeClasses[] = {
    {1, 181},   {2, 219},   {3, 171},   {4, 176},   {5, 184},   {6, 185},   {8, 173},   {10, 178},  {11, 174},
    {12, 243},  {14, 287},  {15, 172},  {16, 242},  {17, 175},  {19, 240},  {20, 259},  {22, 244},  {24, 220},
    {27, 221},  {30, 170},  {31, 177},  {32, 243},  {34, 182},  {35, 179},  {36, 183},  {37, 253},  {100, 274},
    {101, 145}, {102, 273}, {103, 285}, {104, 280}, {105, 276}, {107, 279}, {108, 269}, {109, 271}, {110, 270},
    {111, 267}, {112, 268}, {113, 277}, {114, 278}, {115, 224}, {116, 225}, {117, 226}, {118, 227}, {119, 228},
    {120, 229}, {121, 230}, {123, 222}, {124, 234}, {130, 213}, {131, 180}, {134, 236}, {135, 257}, {136, 275},
    {142, 239}, {143, 241}, {144, 237}, {145, 160}, {146, 161}, {147, 266}, {148, 265}, {158, 146}, {159, 149},
    {160, 150}, {161, 152}, {162, 151}, {163, 214}, {164, 212}, {165, 211}, {166, 217}, {167, 290}, {168, 153},
    {169, 154}, {170, 246}, {171, 245}, {172, 247}, {173, 155}, {174, 204}, {175, 202}, {176, 203}, {177, 205},
    {178, 206}, {180, 157}, {181, 233}, {183, 254}, {184, 252}, {185, 263}, {186, 249}, {187, 256}, {188, 255},
    {189, 251}, {190, 261}, {191, 250}, {192, 258}, {193, 218}, {194, 157}, {195, 215}, {196, 216}, {197, 147},
    {198, 207}, {199, 208}, {200, 209}, {201, 210}, {202, 235}, {204, 281}, {205, 264}, {206, 162}, {207, 262},
    {208, 282}, {209, 283}, {210, 231}, {211, 232}, {212, 148}, {213, 158}, {214, 248}, {215, 284}, {216, 238},
    {217, 272}, {218, 163}, {219, 286},
};

// The network bytes: their object types have no registered class, so no node is made.
constexpr NodeClassRow kNetworkNodeClasses[] = {
    {128, 186}, {132, 187}, {137, 188}, {138, 189}, {139, 190}, {140, 191}, {141, 192}, {150, 193},
    {151, 194}, {152, 195}, {153, 196}, {154, 197}, {155, 198}, {156, 199}, {157, 200}, {203, 201},
};
} // namespace

// Searches the ordinary rows, then the network rows. The result does not lead back to one byte: 12
// and 32 both give 243, and 180 and 194 both give 157.
int32_t MissionNodeTypeToClass(uint8_t type)
{
    for (const NodeClassRow& row : kNodeClasses)
    {
        if (row.m_type == type)
            return row.m_objectType;
    }
    // A network byte gets its own object type and not the no-class value: 128 answers 186. A
    // caller that compares the result with kNoClassObjectType alone will not notice that no class
    // is registered for it.
    for (const NodeClassRow& row : kNetworkNodeClasses)
    {
        if (row.m_type == type)
            return row.m_objectType;
    }
    // No row uses 336, so this answer cannot be mistaken for a listed class. Byte 7 ends here.
    return kNoClassObjectType;
}
