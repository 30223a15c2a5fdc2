// The node type bytes' classes.
#include "missions/files/MissionNodeTypes.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(MissionNodeTypeToClass, EveryByteHasItsNameAndClass)
{
    int withClass = 0;
    int network = 0;
    for (int byte = 0; byte < 256; ++byte)
    {
        const int32_t type = MissionNodeTypeToClass(uint8_t(byte));
        const bool named = std::strcmp(MissionNodeTypeName(uint8_t(byte)), "Oh bugger!") != 0;
        if (!named)
        {
            EXPECT_EQ(type, kNoClassObjectType) << byte;
        }
        if (type >= 186 && type <= 201)
            ++network;
        else if (type != kNoClassObjectType)
        {
            EXPECT_TRUE(named) << byte;
            EXPECT_TRUE((type >= 145 && type <= 290)) << byte;
            ++withClass;
        }
    }
    EXPECT_EQ(withClass, 120);
    EXPECT_EQ(network, 16);
    struct Row
    {
        uint8_t m_byte;
        int32_t m_type;
        const char* m_name;
    };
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
        EXPECT_EQ(MissionNodeTypeToClass(row.m_byte), row.m_type) << int(row.m_byte);
        EXPECT_STREQ(MissionNodeTypeName(row.m_byte), row.m_name) << int(row.m_byte);
    }
}
