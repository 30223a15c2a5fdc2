/*
 * Checks the text that `tamsol-data mission` prints for string and boolean properties. The cases
 * of one table are added to the last node of a small mission, which is written out, stored in a
 * temporary folder and given to the tool in a single run. Each case is then looked up by name in
 * that output and compared as a whole JSON object, so a new case needs only a new row.
 */
#include "missions/files/MissionFileLayout.h"
#include "tests/missions/files/MissionFixtures.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Utf16Bytes.h"
#include "tests/tools/ToolRun.h"
#include "tools/content/MissionFileWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace std::string_literals;

/// A property of the mission's last node and the JSON value `tamsol-data mission` prints for it.
struct PrintedValueCase
{
    const char* m_name;
    uint8_t m_type;
    std::vector<uint8_t> m_value;
    const char* m_printed;
};

// A string ends at its first zero unit and prints null when it has none; the `s` suffix keeps a
// written \0 in the literal, and NoEnd has no zero to keep. A surrogate without its partner
// becomes U+FFFD, EF BF BD in UTF-8. A boolean follows its first byte: 256 in four little-endian
// bytes is 00 01 00 00 and prints false.
const PrintedValueCase kPrintedValues[] = {
    {"Accents", EPropertyType_UnicodeString, Utf16LeBytes(u"Caf\u00e9 \u2013 \u00fcber\0"s), "\"Café – über\""},
    {"Pair", EPropertyType_UnicodeString, Utf16LeBytes(u"car \U0001F697!\0"s), "\"car \xF0\x9F\x9A\x97!\""},
    {"Lone", EPropertyType_UnicodeString, Utf16LeBytes(u"a\xD800z\xDC00\0"s), "\"a\xEF\xBF\xBDz\xEF\xBF\xBD\""},
    {"Escaped", EPropertyType_UnicodeString, Utf16LeBytes(u"say \"hi\"\\\n\0"s), "\"say \\\"hi\\\"\\\\\\u000a\""},
    {"CutAtZero", EPropertyType_UnicodeString, Utf16LeBytes(u"kept\0gone\0"s), "\"kept\""},
    {"NoEnd", EPropertyType_UnicodeString, Utf16LeBytes(u"never ends"), "null"},
    {"Empty", EPropertyType_UnicodeString, {}, "null"},
    {"ByteOne", EPropertyType_Boolean, {1}, "true"},
    {"ByteTwo", EPropertyType_Boolean, {2}, "true"},
    {"ByteZero", EPropertyType_Boolean, {0}, "false"},
    {"Wide256", EPropertyType_Boolean, ValueBytes<uint32_t>(256), "false"},
    {"WideOne", EPropertyType_Boolean, ValueBytes<uint32_t>(1), "true"},
    {"NoByte", EPropertyType_Boolean, {}, "null"},
};

/// The JSON object of the property named `name` in the tool's output, or "" when none is there.
std::string PrintedProperty(const std::string& out, const std::string& name)
{
    // The closing quote and comma keep a name from matching a longer one that begins with it.
    const size_t start = out.find("{\"name\": \"" + name + "\", ");
    // The object is taken to end at the first brace, so no value in the table may contain one.
    const size_t end = start != std::string::npos ? out.find('}', start) : std::string::npos;
    return end != std::string::npos ? out.substr(start, end + 1 - start) : std::string();
}

TEST(MissionCommand, PrintsTextsAndBooleansAsTheGameBindsThem)
{
    MissionSpec spec = SmallMission();
    for (const PrintedValueCase& c : kPrintedValues)
        spec.m_nodes.back().m_properties.push_back(Property(c.m_name, c.m_type, c.m_value));
    std::vector<uint8_t> mission;
    std::string error;
    ASSERT_TRUE(MissionFileWriter::Write(spec, mission, error)) << error;
    const std::vector<uint8_t> asset = AssetOf(mission);

    TempFolder folder;
    ASSERT_TRUE(folder.IsMade());
    const ToolRun run =
        RunDataTool(folder, "mission", folder.WriteFile("mission.bin", std::string(asset.begin(), asset.end())));
    ASSERT_EQ(run.m_code, 0) << run.m_err;
    for (const PrintedValueCase& c : kPrintedValues)
        EXPECT_EQ(PrintedProperty(run.m_out, c.m_name), std::string("{\"name\": \"") + c.m_name +
                                                            "\", \"type\": " + std::to_string(c.m_type) +
                                                            ", \"value\": " + c.m_printed + "}");
}
} // namespace
