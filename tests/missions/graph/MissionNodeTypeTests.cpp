// The node type bytes' classes: the names and classes of every byte, and the table of the 120
// bytes that select a class, each node made through the object-type registry from its pool.
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "missions/files/MissionNodeTypes.h"
#include "missions/graph/MissionNode.h"
#include "missions/system/MissionSystemService.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

// Sweeps the whole byte range and sorts the answers into no class, network class and other class
// by their type number, then checks chosen bytes against exact names and types.
TEST(MissionNodeTypeToClass, EveryByteHasItsNameAndClass)
{
    int withClass = 0;
    int network = 0;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int byte = 0; byte < 256; ++byte)
    {
        const int32_t type = MissionNodeTypeToClass(uint8_t(byte));
        // This text is the name given for a byte that has none, such as 50.
        const bool named = std::strcmp(MissionNodeTypeName(uint8_t(byte)), "Oh bugger!") != 0;
        // A byte without a name must have no class. The reverse does not hold: 0 and 133 have
        // names and still select no class.
        if (!named)
        {
            EXPECT_EQ(type, kNoClassObjectType) << byte;
        }
        // Types 186 to 201 are counted apart, for example byte 128 with 186 and byte 203 with 201.
        // They also lie inside the 145 to 290 range below, so this test has to come first or they
        // would be counted as ordinary classes.
        if (type >= 186 && type <= 201)
            ++network;
        else if (type != kNoClassObjectType)
        {
            EXPECT_TRUE(named) << byte;
            EXPECT_TRUE((type >= 145 && type <= 290)) << byte;
            ++withClass;
        }
    }
    // Counts bytes, not distinct classes: 12 and 32 both select 243 and count twice. With the 16
    // network bytes this leaves 256 - 120 - 16 = 120 bytes without a class.
    EXPECT_EQ(withClass, 120);
    EXPECT_EQ(network, 16);
    struct Row
    {
        uint8_t m_byte;
        int32_t m_type;
        const char* m_name;
    };
    // The rows pick the edges: two pairs of bytes sharing a class (12 and 32, 180 and 194), an
    // unnamed byte, named bytes without a class, the first and last byte, and both ends of the
    // network range. 336 is the answer for no class.
    const Row rows[] = {
        {12, 243, "MNTYPE_AREA_WATCH"},
        {32, 243, "MNTYPE_VOLUME_WATCH"},
        {180, 157, "MNTYPE_VEHICLEPATHMOVE"},
        {194, 157, "MNTYPE_AI_PATH"},
        {50, 336, "Oh bugger!"},
        {133, 336, "MNTYPE_TESSIKO_TAMPERED_VEHICLE"},
        {4, 176, "MNTYPE_COUNTER_WATCH"},
        {167, 290, "MNTYPE_LAUNCH_VEDIT"},
        {128, 186, "MNTYPE_NETWORK_RESPAWN"},
        {203, 201, "MNTYPE_NETWORK_PLAYER_WATCH"},
        {0, 336, "MNTYPE_BASE"},
        {255, 336, "MNTYPE_INVALID"},
        {219, 286, "MNTYPE_COP_DIFFICULTY_CONTROL"},
    };
    for (const Row& row : rows)
    {
        // The cast to int makes a failure print the byte as a number; a uint8_t would be streamed
        // as a character.
        EXPECT_EQ(MissionNodeTypeToClass(row.m_byte), row.m_type) << int(row.m_byte);
        EXPECT_STREQ(MissionNodeTypeName(row.m_byte), row.m_name) << int(row.m_byte);
    }
}

namespace
{
/// A node made by a plain allocation: it lies in no pool.
constexpr int kHeap = kNoObjectPool;

// What one byte must give: its name, its object type and the pool its node is made in.
struct NodeTypeRow
{
    uint8_t m_byte;
    const char* m_name;
    int32_t m_objectType;
    // Compared with what ObjectPool::FindPoolOf answers for the new node, so a node outside the
    // pools is written as kHeap.
    int m_pool;
};

// Kept in byte order. The bytes left out are those without a class, such as 133, and those with a
// network type, such as 128. Bytes that share a type also share its pool: 180 and 194 both give
// type 157 and pool 39. A new class byte needs a row here and a change to the counts of 120 in
// both tests.
constexpr NodeTypeRow kNodeTypeRows[] = {
    {1, "MNTYPE_LOGIC_START", 181, 38},
    {2, "MNTYPE_DEBUG_TEXT", 219, 38},
    {3, "MNTYPE_TIMER", 171, 38},
    {4, "MNTYPE_COUNTER_WATCH", 176, 38},
    {5, "MNTYPE_MISSION_COMPLETE", 184, 38},
    {6, "MNTYPE_FAIL_MISSION", 185, 39},
    {8, "MNTYPE_GROUP_BROADCAST", 173, 38},
    {10, "MNTYPE_RANDOM", 178, 38},
    {11, "MNTYPE_CONVERTER", 174, 38},
    {12, "MNTYPE_AREA_WATCH", 243, 38},
    {14, "MNTYPE_CAMERA_SELECT", 287, 38},
    {15, "MNTYPE_ACCUMULATOR", 172, 38},
    {16, "MNTYPE_VEHICLE_WATCH", 242, 38},
    {17, "MNTYPE_COUNTER_CONTROL", 175, 38},
    {19, "MNTYPE_CHARACTER_WATCH", 240, 38},
    {20, "MNTYPE_ANIMATION_CONTROL", 259, 38},
    {22, "MNTYPE_COLLISION_WATCH", 244, 38},
    {24, "MNTYPE_DISPLAY_MESSAGE", 220, 38},
    {27, "MNTYPE_PLAY_AUDIO", 221, 39},
    {30, "MNTYPE_PROXIMITY_CHECK", 170, 38},
    {31, "MNTYPE_ITERATOR", 177, 38},
    {32, "MNTYPE_VOLUME_WATCH", 243, 38},
    {34, "MNTYPE_LOGIC_STOP", 182, 38},
    {35, "MNTYPE_TALLY", 179, 38},
    {36, "MNTYPE_MISSION_START", 183, 38},
    {37, "MNTYPE_ACTOR_SET_ENABLE_DISABLE", 253, 38},
    {100, "MNTYPE_CIVILIAN_TRAFFIC_CONTROL", 274, 39},
    {101, "MNTYPE_ACTOR_CREATION", 145, 38},
    {102, "MNTYPE_COP_CONTROL", 273, 38},
    {103, "MNTYPE_CIVILIAN_VEHICLE_TYPE_CONTROL", 285, 38},
    {104, "MNTYPE_GOON_VEHICLE_CONTROL", 280, 38},
    {105, "MNTYPE_PEDESTRIAN_DENSITY_CONTROL", 276, 39},
    {107, "MNTYPE_VEDIT_CONTROL", 279, 38},
    {108, "MNTYPE_IGCS_MODE_CONTROL", 269, 38},
    {109, "MNTYPE_PLAYER_PROFILE_CONTROL", 271, 38},
    {110, "MNTYPE_PLAYER_PROFILE_WATCH", 270, 38},
    {111, "MNTYPE_PLAY_FMV", 267, 38},
    {112, "MNTYPE_SCREEN_FADE", 268, 38},
    {113, "MNTYPE_TIME_OF_DAY_CONTROL", 277, 38},
    {114, "MNTYPE_TIME_OF_DAY_WATCH", 278, 38},
    {115, "MNTYPE_COUNTDOWN_INTRO", 224, 39},
    {116, "MNTYPE_HUD_BAR_CONTROL", 225, 38},
    {117, "MNTYPE_HUD_BAR_INITIALISE", 226, 39},
    {118, "MNTYPE_HUD_BAR_WATCH", 227, 38},
    {119, "MNTYPE_HUD_CLOCK_CONTROL", 228, 38},
    {120, "MNTYPE_HUD_CLOCK_WATCH", 229, 38},
    {121, "MNTYPE_HUD_DISTANCE_CONTROL", 230, 38},
    {123, "MNTYPE_INPUT_WATCH", 222, 38},
    {124, "MNTYPE_MOTION_BLUR", 234, 38},
    {130, "MNTYPE_AI_CONVOY", 213, 39},
    {131, "MNTYPE_RANDOM_TIMER", 180, 38},
    {134, "MNTYPE_SCREEN_SHAKE_EFFECT", 236, 38},
    {135, "MNTYPE_PROP_HIDE", 257, 38},
    {136, "MNTYPE_CIVILIAN_TRAFFIC_OVERRIDE", 275, 38},
    {142, "MNTYPE_HUD_ITEM_FLASH", 239, 38},
    {143, "MNTYPE_CHASER_WATCH", 241, 38},
    {144, "MNTYPE_AMBIENT_MUSIC", 237, 38},
    {145, "MNTYPE_CHARACTER_FACE_DRAW_TARGET", 160, 39},
    {146, "MNTYPE_CHARACTER_FACE_DRAW_TARGET_SHOOT", 161, 39},
    {147, "MNTYPE_MISSION_STATUS_WATCH", 266, 38},
    {148, "MNTYPE_MISSION_STATUS_CONTROL", 265, 38},
    {158, "MNTYPE_CHARACTERPATHMOVE", 146, 39},
    {159, "MNTYPE_CHARACTERDRAWWEAPON", 149, 38},
    {160, "MNTYPE_CHARACTERSHOOT", 150, 39},
    {161, "MNTYPE_CHARACTERGETOUTOFVEHICLE", 152, 39},
    {162, "MNTYPE_CHARACTERGETINTOVEHICLE", 151, 39},
    {163, "MNTYPE_AI_GOTO", 214, 38},
    {164, "MNTYPE_AI_CHASE", 212, 38},
    {165, "MNTYPE_AI_AVOID", 211, 38},
    {166, "MNTYPE_AI_WANDER", 217, 38},
    {167, "MNTYPE_LAUNCH_VEDIT", 290, kHeap},
    {168, "MNTYPE_CHARACTERTARGET", 153, 39},
    {169, "MNTYPE_CHARACTERFACE", 154, 38},
    {170, "MNTYPE_COLLECTABLE_WATCH", 246, 38},
    {171, "MNTYPE_PROP_WATCH", 245, 38},
    {172, "MNTYPE_SWITCH_WATCH", 247, 38},
    {173, "MNTYPE_CHARACTERCROUCH", 155, 38},
    {174, "MNTYPE_CHARACTERWATCHWEAPONDRAWN", 204, 38},
    {175, "MNTYPE_CHARACTERWATCHCROUCHED", 202, 38},
    {176, "MNTYPE_CHARACTERWATCHTARGETEDBYPLAYER", 203, 38},
    {177, "MNTYPE_CHARACTERWATCHFACEDBYPLAYER", 205, 38},
    {178, "MNTYPE_CHARACTER_WATCH_IS_IN_VEHICLE", 206, 38},
    {180, "MNTYPE_VEHICLEPATHMOVE", 157, 39},
    {181, "MNTYPE_TUTORIAL_MESSAGE", 233, 39},
    {183, "MNTYPE_CHARACTER_HEALTH_CONTROL", 254, 38},
    {184, "MNTYPE_FELONY_CONTROL", 252, 38},
    {185, "MNTYPE_HELICOPTER_CONTROL", 263, 38},
    {186, "MNTYPE_OBJECTIVE_CONTROL", 249, 38},
    {187, "MNTYPE_PROP_CONTROL", 256, 38},
    {188, "MNTYPE_RANDOM_ACTOR_ENABLE", 255, 39},
    {189, "MNTYPE_TELEPORT", 251, 38},
    {190, "MNTYPE_TRAIN_MOVE", 261, 38},
    {191, "MNTYPE_VEHICLE_CONTROL", 250, 38},
    {192, "MNTYPE_PROP_MOVE", 258, 38},
    {193, "MNTYPE_AI_NEGOTIATOR", 218, 39},
    {194, "MNTYPE_AI_PATH", 157, 39},
    {195, "MNTYPE_AI_RACETRACK", 215, 38},
    {196, "MNTYPE_AI_STOP", 216, 38},
    {197, "MNTYPE_CHARACTERPATHATTACK", 147, 39},
    {198, "MNTYPE_CHARACTERWATCHLINEOFSIGHT", 207, 38},
    {199, "MNTYPE_CHARACTERWATCHRELOADING", 208, 38},
    {200, "MNTYPE_CHARACTERWATCH_ALERTED", 209, 39},
    {201, "MNTYPE_CHARACTERWATCH_SHOOTING", 210, 38},
    {202, "MNTYPE_PLAY_STREAMED_AUDIO", 235, 39},
    {204, "MNTYPE_PEDESTRIAN_DENSITY_OVERRIDE", 281, 38},
    {205, "MNTYPE_VEHICLE_PART_CONTROL", 264, 38},
    {206, "MNTYPE_CHARACTER_ANIMATION_CONTROL", 162, 38},
    {207, "MNTYPE_DESTROY_ACTORS_IN_VOLUME", 262, 38},
    {208, "MNTYPE_DESTROY_CIVILIAN_TRAFFIC", 282, 38},
    {209, "MNTYPE_DESTROY_PEDESTRIANS", 283, 38},
    {210, "MNTYPE_HUD_LAP_COUNTER_CONTROL", 231, 40},
    {211, "MNTYPE_HUD_LAP_COUNTER_WATCH", 232, 38},
    {212, "MNTYPE_CHARACTERATTACK", 148, 39},
    {213, "MNTYPE_HELICOPTERPATHMOVE", 158, 38},
    {214, "MNTYPE_HELICOPTER_WATCH", 248, 38},
    {215, "MNTYPE_CIVILIANEXCLUSION", 284, 39},
    {216, "MNTYPE_MUSIC_CONTROL", 238, 38},
    {217, "MNTYPE_GIVE_WEAPON_TO_PLAYER", 272, 38},
    {218, "MNTYPE_CHARACTER_SOUND_CONTROL", 163, 39},
    {219, "MNTYPE_COP_DIFFICULTY_CONTROL", 286, 38},
};
} // namespace

// Follows each row from byte to name, to object type, to a real node, and checks by the node's
// address which pool it came from.
TEST(MissionNodeTypeToClass, EachClassByteNamesItsTypeAndItsNodeIsMadeFromItsPool)
{
    // Catches a row dropped or added by mistake, since the loop below checks just the rows that
    // are there.
    EXPECT_EQ(std::size(kNodeTypeRows), 120u);
    // The mission system reserves the node pools.
    const auto system = std::make_unique<MissionSystemService>();
    // The mission system was made before the loop and lives past it, so the pools exist for each
    // creation and deletion. Nodes are made and deleted one at a time, so a row never depends on
    // room taken by an earlier one.
    for (const NodeTypeRow& row : kNodeTypeRows)
    {
        // Adds the row's name to any failure below, as the checks themselves do not say which byte
        // they were on.
        SCOPED_TRACE(row.m_name);
        EXPECT_STREQ(MissionNodeTypeName(row.m_byte), row.m_name);
        // Fatal on a mismatch, because the next line would otherwise create an object of a type
        // the row did not mean.
        ASSERT_EQ(MissionNodeTypeToClass(row.m_byte), row.m_objectType);
        MissionNode* const node = CreateObjectOfType<MissionNode>(row.m_objectType);
        ASSERT_NE(node, nullptr);
        // Asked while the node is alive, because the answer depends on where it lies.
        EXPECT_EQ(ObjectPool::FindPoolOf(node), row.m_pool);
        // The same call frees pooled nodes and the heap-made one of byte 167, so the loop needs no
        // special case.
        DeleteObject(node);
    }
}
