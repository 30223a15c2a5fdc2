/*
 * Turns the text of one mission into a MissionSource. The text is first cut into numbered lines of
 * tokens, then one pass gives the labels their indices, and a second pass reads the lines in order
 * and fills the spec. Labels come first so that a wire, set or property can name a record further
 * down. WIRE and property lines belong to the record opened last, which the parser holds by raw
 * pointer into the spec's vectors, so those vectors must not grow past what Parse reserves. The
 * first failure ends the reading with one message that starts with the file name.
 */
#include "tools/content/MissionSourceReader.h"

#include "missions/files/MissionFileLayout.h"
#include "missions/files/MissionNodeTypes.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

using namespace MissionFileLayout;
using MissionFileWriter::Append;

namespace
{
// A piece of a line with its quotes taken off. The flag is what still tells a property name "SET"
// from the keyword SET.
struct Token
{
    std::string m_text;
    bool m_quoted = false;
};

// A source line that holds at least one token. Tokenise drops the others, which is why the parser
// reads m_tokens[0] without a test.
struct Line
{
    int m_number = 0;
    std::vector<Token> m_tokens;
};

// Cuts the text into lines of tokens. There is no escape inside quotes, and a quote in the middle
// of a bare word is an ordinary character: ab"c d" gives the two words ab"c and d". The error
// starts with the line number alone, and Read puts the file name before it.
bool Tokenise(const std::string& text, std::vector<Line>& lines, std::string& error)
{
    std::istringstream stream(text);
    std::string raw;
    // Blank and comment lines count too, so the number in a message is the line's place in the
    // text.
    for (int number = 1; std::getline(stream, raw); ++number)
    {
        Line line{number, {}};
        size_t i = 0;
        while (i < raw.size())
        {
            const char c = raw[i];
            // A "#" between tokens ends the line. The bare word loop below stops at one as well,
            // so abc#def gives abc, while a "#" inside quotes is kept.
            if (c == '#')
                break;
            // The carriage return counts as a blank because getline cuts at the newline and leaves
            // it at the end of a CRLF line.
            if (c == ' ' || c == '\t' || c == '\r')
            {
                ++i;
                continue;
            }
            if (c == '"')
            {
                // The search stays within this line, so a quoted text cannot run on to the next
                // one.
                const size_t end = raw.find('"', i + 1);
                if (end == std::string::npos)
                {
                    error = std::to_string(number) + ": a quoted text has no end";
                    return false;
                }
                // For "ab" with i at 0, end is 3 and the two characters from 1 are taken. An empty
                // pair of quotes gives an empty token that still counts as a value.
                line.m_tokens.push_back({raw.substr(i + 1, end - i - 1), true});
                i = end + 1;
                continue;
            }
            size_t end = i;
            while (end < raw.size() && raw[end] != ' ' && raw[end] != '\t' && raw[end] != '\r' && raw[end] != '#')
                ++end;
            line.m_tokens.push_back({raw.substr(i, end - i), false});
            i = end;
        }
        if (!line.m_tokens.empty())
            lines.push_back(std::move(line));
    }
    return true;
}

// Reads a whole text as a number with the base taken from its prefix: 0x10 is 16, 010 is 8 and 10
// is ten. Trailing characters, as in 12x, make it fail.
bool ParseInteger(const std::string& text, int64_t& out)
{
    // With no text strtoll would stop at the terminator at once, and the test below would accept
    // it as 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // otherwise reject a good number.
    errno = 0;
    out = std::strtoll(text.c_str(), &end, 0);
    return errno == 0 && *end == '\0';
}

// Reads a whole text as a float. The finite test turns away the words inf and nan as well as
// numbers too large for a float, which strtof answers with infinity.
bool ParseFloat(const std::string& text, float& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return *end == '\0' && std::isfinite(out);
}

// Appends one byte for each two characters: 0aFF gives 0x0A and 0xFF. An empty text succeeds with
// no bytes. On failure the bytes before the bad pair are already in out, so a caller has to drop
// them.
bool ParseHex(const std::string& text, std::vector<uint8_t>& out)
{
    if (text.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < text.size(); i += 2)
    {
        char* end = nullptr;
        const std::string pair = text.substr(i, 2);
        const long value = std::strtol(pair.c_str(), &end, 16);
        if (*end != '\0')
            return false;
        out.push_back(uint8_t(value));
    }
    return true;
}

/// A property type word: its type byte and how its value is written.
enum EValueForm
{
    EValueForm_None,
    EValueForm_Integers32,
    EValueForm_Integers16,
    EValueForm_Integer64,
    EValueForm_Floats,
    EValueForm_Boolean,
    // The text goes to the property's m_text and its value bytes stay empty.
    EValueForm_String,
    EValueForm_Unicode,
    // The text's own bytes and a closing zero go into the value, unlike the string form.
    EValueForm_FileName,
    EValueForm_Hex,
    EValueForm_Raw,
    EValueForm_Matrix,
    EValueForm_Actor,
    EValueForm_Counter,
    EValueForm_Set,
    // A number is the id itself, and another word goes to the resolver.
    EValueForm_Model,
    EValueForm_FPoint3,
};

// Ties a word of the source to the type byte stored and to the way its values are read. The two
// are apart because words can share a type byte: integer, counter and set all store
// EPropertyType_Integer, yet the last two look a label up.
struct TypeWord
{
    const char* m_word;
    uint8_t m_type;
    EValueForm m_form;
    int m_count; ///< values expected (0: the form decides)
};

// The forms with count 0 check the number of their values themselves in ReadValue. With another
// count, ReadValue relies on it before it touches values[0].
constexpr TypeWord kTypeWords[] = {
    {"none", EPropertyType_None, EValueForm_None, 0},
    {"integer", EPropertyType_Integer, EValueForm_Integers32, 1},
    {"scalar", EPropertyType_Scalar, EValueForm_Floats, 1},
    {"string", EPropertyType_String, EValueForm_String, 1},
    {"boolean", EPropertyType_Boolean, EValueForm_Boolean, 1},
    {"ipoint2", EPropertyType_IPoint2, EValueForm_Integers32, 2},
    {"enum", EPropertyType_Enum, EValueForm_Integers32, 1},
    {"actor", EPropertyType_ActorReference, EValueForm_Actor, 1},
    {"textitem", EPropertyType_TextFileItem, EValueForm_Integers16, 2},
    {"flags", EPropertyType_Flags, EValueForm_Integers32, 1},
    {"fpoint4", EPropertyType_FPoint4, EValueForm_Floats, 4},
    {"audioclip", EPropertyType_AudioClip, EValueForm_Integers32, 2},
    {"inputstream", EPropertyType_InputStream, EValueForm_Hex, 1},
    {"streamref", EPropertyType_InputStreamReference, EValueForm_Hex, 1},
    {"image", EPropertyType_Image, EValueForm_Hex, 1},
    {"int64", EPropertyType_Int64, EValueForm_Integer64, 1},
    {"ipoint3", EPropertyType_IPoint3, EValueForm_Integers32, 3},
    {"fpoint3", EPropertyType_FPoint3, EValueForm_FPoint3, 3},
    {"filename", EPropertyType_FileName, EValueForm_FileName, 1},
    {"text", EPropertyType_LocalisedString, EValueForm_Integers32, 1},
    {"unicode", EPropertyType_UnicodeString, EValueForm_Unicode, 1},
    {"raw", EPropertyType_RawData, EValueForm_Raw, 0},
    {"matrix", EPropertyType_Matrix, EValueForm_Matrix, 0},
    {"block16", EPropertyType_Block16, EValueForm_Floats, 4},
    {"word", EPropertyType_Word28, EValueForm_Integers32, 1},
    {"model", EPropertyType_Word28, EValueForm_Model, 1},
    {"eramodel", EPropertyType_Enum, EValueForm_Model, 1},
    {"counter", EPropertyType_Integer, EValueForm_Counter, 1},
    {"set", EPropertyType_Integer, EValueForm_Set, 1},
};

// The match is exact, case included. An unknown word gives null, which ReadProperty reports.
const TypeWord* FindTypeWord(const std::string& word)
{
    for (const TypeWord& type : kTypeWords)
    {
        if (word == type.m_word)
            return &type;
    }
    return nullptr;
}

// Takes the full 64-bit number, so the range is tested before ReadWire narrows it to a byte. The
// kinds 7 to 10 between the two ranges are refused.
bool IsWireKind(int64_t kind)
{
    return (kind >= 1 && kind <= 6) || (kind >= 11 && kind <= 14);
}

/// The labels of a source, gathered before any property is read (references may point forward).
struct Labels
{
    // Each map gives a label's index among the lines of its own kind, equal to its place in the
    // matching vector of the spec. As the maps are apart, an actor and a node may share a label.
    std::map<std::string, uint32_t> m_counters;
    std::map<std::string, uint32_t> m_sets;
    std::map<std::string, uint32_t> m_actors;
    std::map<std::string, uint32_t> m_nodes;
};

// Holds the state of one reading. It keeps references to the file name, the resolver and the
// output, so these must outlive it, and its labels would mix if it were used for a second source.
class SourceParser
{
public:
    SourceParser(const std::string& fileName, const MissionModelResolver& models, MissionSource& out)
        : m_fileName(fileName), m_models(models), m_out(out)
    {
    }

    bool Parse(const std::vector<Line>& lines, std::string& error);

private:
    // The answer is false in each case, so a caller can report and leave with one return
    // statement.
    bool Fail(const Line& line, const std::string& reason, std::string& error) const
    {
        error = m_fileName + ":" + std::to_string(line.m_number) + ": " + reason;
        return false;
    }
    bool GatherLabels(const std::vector<Line>& lines, std::string& error);
    bool ReadLine(const Line& line, std::string& error);
    bool ReadRecord(const Line& line, std::string& error);
    bool ReadWire(const Line& line, std::string& error);
    bool ReadProperty(const Line& line, std::string& error);
    bool ReadValue(const Line& line, const TypeWord& type, const std::vector<Token>& values,
                   MissionPropertySpec& property, std::string& error);
    bool MatrixValue(const Line& line, const std::vector<Token>& values, std::vector<uint8_t>& out,
                     std::string& error) const;
    bool Label(const Line& line, const std::map<std::string, uint32_t>& labels, const std::string& word,
               const char* what, uint32_t& out, std::string& error) const;

    const std::string& m_fileName;
    const MissionModelResolver& m_models;
    MissionSource& m_out;
    Labels m_labels;
    // Set by MISSION. Until then ReadLine refuses the other keywords, since records copy the
    // mission id.
    bool m_haveMission = false;
    // The record that property lines go to, inside the spec's actors or nodes. Null until the
    // first ACTOR or NODE.
    MissionRecordSpec* m_record = nullptr;
    // The current node's wires inside the spec. Null until that node's first WIRE, and cleared
    // again by each new record.
    std::vector<std::pair<uint8_t, uint16_t>>* m_wires = nullptr;
};

// Looks a label up in the map given. The word in "what" serves the message, and out is left as it
// was on failure.
bool SourceParser::Label(const Line& line, const std::map<std::string, uint32_t>& labels, const std::string& word,
                         const char* what, uint32_t& out, std::string& error) const
{
    const auto found = labels.find(word);
    if (found == labels.end())
        return Fail(line, std::string("unknown ") + what + " label \"" + word + "\"", error);
    out = found->second;
    return true;
}

// Numbers the labels of each kind from 0 in source order: ACTOR a, NODE n, ACTOR b gives a 0, n 0
// and b 1. ReadLine later appends in the same order, which makes these numbers valid indices into
// the spec. Because this pass goes first, a repeated label is reported ahead of a bad value on an
// earlier line.
bool SourceParser::GatherLabels(const std::vector<Line>& lines, std::string& error)
{
    for (const Line& line : lines)
    {
        const std::vector<Token>& t = line.m_tokens;
        const std::string& keyword = t[0].m_text;
        // A quoted first token is a property's name, even when it spells a keyword.
        if (t[0].m_quoted || (keyword != "COUNTER" && keyword != "SET" && keyword != "ACTOR" && keyword != "NODE"))
            continue;
        if (t.size() < 2 || t[1].m_quoted)
            return Fail(line, keyword + " needs a label", error);
        std::map<std::string, uint32_t>& labels = keyword == "COUNTER" ? m_labels.m_counters
                                                  : keyword == "SET"   ? m_labels.m_sets
                                                  : keyword == "ACTOR" ? m_labels.m_actors
                                                                       : m_labels.m_nodes;
        if (labels.count(t[1].m_text) != 0)
            return Fail(line, "the label \"" + t[1].m_text + "\" is used twice", error);
        // The size is taken before the label goes in, so the first one gets 0.
        const uint32_t index = uint32_t(labels.size());
        labels[t[1].m_text] = index;
    }
    return true;
}

// Sends one line to its reader by its first token. Lines have to come in order, because MISSION
// must be first and WIRE and properties depend on the record before them.
bool SourceParser::ReadLine(const Line& line, std::string& error)
{
    const std::vector<Token>& t = line.m_tokens;
    if (t[0].m_quoted)
        return ReadProperty(line, error);
    const std::string& keyword = t[0].m_text;
    MissionSpec& spec = m_out.m_spec;
    int64_t number = 0;
    if (keyword == "MISSION")
    {
        if (m_haveMission)
            return Fail(line, "a second MISSION", error);
        // The upper limit keeps 0xFFFF out of use as an id.
        if (t.size() != 3 || !ParseInteger(t[1].m_text, number) || number < 0 || number > 0xFFFE || !t[2].m_quoted)
            return Fail(line, "MISSION needs an id from 0 to 65534 and a quoted name", error);
        m_haveMission = true;
        m_out.m_id = uint16_t(number);
        m_out.m_name = t[2].m_text;
        // ReadRecord copies this id into each record's word A, so it has to be known before the
        // first record.
        spec.m_id = m_out.m_id;
        return true;
    }
    if (!m_haveMission)
        return Fail(line, "the source does not start with MISSION", error);
    if (keyword == "TEXT")
    {
        if (t.size() != 3 || !ParseInteger(t[1].m_text, number) || number < 0 || number > 99999 || !t[2].m_quoted)
            return Fail(line, "TEXT needs an entry id from 0 to 99999 and a quoted text", error);
        m_out.m_texts.emplace_back(uint32_t(number), t[2].m_text);
        return true;
    }
    if (keyword == "SOUNDBANK")
    {
        if (t.size() < 2)
            return Fail(line, "SOUNDBANK needs at least one bank slot from 0 to 351", error);
        // Several SOUNDBANK lines add up, since the slots are appended and a repeated one is kept.
        for (size_t i = 1; i < t.size(); ++i)
        {
            if (t[i].m_quoted || !ParseInteger(t[i].m_text, number) || number < 0 || number > 351)
                return Fail(line, "SOUNDBANK needs at least one bank slot from 0 to 351", error);
            spec.m_soundBanks.push_back(uint32_t(number));
        }
        return true;
    }
    if (keyword == "COUNTER")
    {
        if (t.size() != 3 || !ParseInteger(t[2].m_text, number) || number < -32768 || number > 32767)
            return Fail(line, "COUNTER needs a label and a 16-bit value", error);
        // The id is the counter's position, which is the number GatherLabels gave its label.
        spec.m_counters.emplace_back(int16_t(spec.m_counters.size()), int16_t(number));
        return true;
    }
    if (keyword == "SET")
    {
        std::vector<uint32_t> members;
        // Members start at the third token. GatherLabels has already made sure of the label in the
        // second, and a set with no members is accepted.
        for (size_t i = 2; i < t.size(); ++i)
        {
            uint32_t actor = 0;
            if (!Label(line, m_labels.m_actors, t[i].m_text, "actor", actor, error))
                return false;
            members.push_back(actor);
        }
        spec.m_actorSets.push_back(members);
        return true;
    }
    if (keyword == "ACTOR" || keyword == "NODE")
        return ReadRecord(line, error);
    if (keyword == "WIRE")
        return ReadWire(line, error);
    return Fail(line, "unknown keyword \"" + keyword + "\"", error);
}

/// "ACTOR" and "NODE": a new record of the mission's actors or nodes.
bool SourceParser::ReadRecord(const Line& line, std::string& error)
{
    const std::vector<Token>& t = line.m_tokens;
    const std::string& keyword = t[0].m_text;
    MissionSpec& spec = m_out.m_spec;
    if (t.size() != 3)
        return Fail(line, keyword + " needs a label and a type", error);
    const bool actor = keyword == "ACTOR";
    // Both lookups answer a negative number for an unknown name, so the sign is tested before the
    // type is narrowed to its byte.
    const int32_t type = actor ? FindMissionActorType(t[2].m_text.c_str()) : FindMissionNodeType(t[2].m_text.c_str());
    if (type < 0)
        return Fail(line, std::string("unknown ") + (actor ? "actor class" : "node type") + " \"" + t[2].m_text + "\"",
                    error);
    std::vector<MissionRecordSpec>& records = actor ? spec.m_actors : spec.m_nodes;
    MissionRecordSpec record;
    record.m_type = uint8_t(type);
    record.m_wordA = spec.m_id;
    // The size before the append is the new record's index, so word B agrees with the label's
    // number.
    record.m_wordB = uint32_t(records.size());
    records.push_back(record);
    // The address is taken after the append and stays good because Parse has reserved room for all
    // records of this kind.
    m_record = &records.back();
    // A node's wires go into a collection of its own, made with its first WIRE.
    m_wires = nullptr;
    return true;
}

/// "WIRE": a wire of the current node, to the node labelled.
bool SourceParser::ReadWire(const Line& line, std::string& error)
{
    const std::vector<Token>& t = line.m_tokens;
    MissionSpec& spec = m_out.m_spec;
    int64_t number = 0;
    // The current record must be the last node. After an ACTOR line the pointer leads into the
    // actors and the comparison fails. The empty test comes first because back() needs an element.
    if (m_record == nullptr || spec.m_nodes.empty() || m_record != &spec.m_nodes.back())
        return Fail(line, "WIRE outside a NODE", error);
    if (t.size() != 3 || !ParseInteger(t[1].m_text, number) || !IsWireKind(number))
        return Fail(line, "a wire kind must be 1-6 or 11-14", error);
    uint32_t target = 0;
    if (!Label(line, m_labels.m_nodes, t[2].m_text, "node", target, error))
        return false;
    // A node without wires gets neither a collection nor the property that names one.
    if (m_wires == nullptr)
    {
        spec.m_wireCollections.emplace_back();
        m_wires = &spec.m_wireCollections.back();
        MissionPropertySpec property;
        property.m_name = "pWireCollection";
        property.m_type = EPropertyType_WireCollection;
        // The value is the index of the collection just added: 0 for the first node with wires, 1
        // for the second.
        Append<int32_t>(property.m_value, int32_t(spec.m_wireCollections.size() - 1));
        // Put in front, the property comes first in the block even when other properties were
        // written above the WIRE line. Only the record's own list shifts, so m_record stays good.
        m_record->m_properties.insert(m_record->m_properties.begin(), property);
    }
    m_wires->emplace_back(uint8_t(number), uint16_t(target));
    return true;
}

// Appends sixteen floats, row by row, with the position in the last row. It checks the number of
// values itself because the table gives the matrix form no count.
bool SourceParser::MatrixValue(const Line& line, const std::vector<Token>& values, std::vector<uint8_t>& out,
                               std::string& error) const
{
    float position[3] = {};
    float yaw = 0.0f;
    if (values.size() < 3 || values.size() > 4)
        return Fail(line, "a matrix needs x y z and an optional yaw=degrees", error);
    for (int i = 0; i < 3; ++i)
    {
        if (!ParseFloat(values[size_t(i)].m_text, position[i]))
            return Fail(line, "a matrix position must be three numbers", error);
    }
    // rfind with position 0 matches at the very start only, so it is a prefix test. A bare yaw=
    // fails too, as ParseFloat refuses the empty rest.
    if (values.size() == 4 && (values[3].m_text.rfind("yaw=", 0) != 0 || !ParseFloat(values[3].m_text.substr(4), yaw)))
        return Fail(line, "a matrix's fourth value must be yaw=degrees", error);
    // Yaw turns from +z toward +x: the forward row is (sin, 0, cos), the right row (cos, 0, -sin).
    const double radians = double(yaw) * 3.14159265358979323846 / 180.0;
    // Whole quarter turns give exact zeros rather than the rounding of pi.
    const auto snap = [](double value) { return std::fabs(value) < 1e-9 ? 0.0f : float(value); };
    const float s = snap(std::sin(radians));
    const float c = snap(std::cos(radians));
    // With yaw=90, s is 1 and c is 0: the right row becomes (0, 0, -1) and the forward row (1, 0,
    // 0), which points along +x.
    const float rows[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, position[0], position[1], position[2], 1};
    for (const float value : rows)
        Append<float>(out, value);
    return true;
}

// Turns the value tokens into the property's bytes by the type's form. A failure may leave some
// bytes behind, which does no harm because ReadProperty then drops the whole property.
bool SourceParser::ReadValue(const Line& line, const TypeWord& type, const std::vector<Token>& values,
                             MissionPropertySpec& property, std::string& error)
{
    std::vector<uint8_t>& out = property.m_value;
    // The forms below that read values[0] without a test depend on this check.
    if (type.m_count > 0 && int(values.size()) != type.m_count)
        return Fail(line,
                    std::string("a ") + type.m_word + " property takes " + std::to_string(type.m_count) + " values",
                    error);
    int64_t number = 0;
    float real = 0.0f;
    uint32_t index = 0;
    switch (type.m_form)
    {
    case EValueForm_None:
        return values.empty() ? true : Fail(line, "a none property takes no value", error);
    case EValueForm_Integers32:
    case EValueForm_Integers16:
        for (const Token& value : values)
        {
            // The range spans signed and unsigned 32-bit numbers, so -1 and 0xFFFFFFFF are both
            // accepted and store the same four bytes.
            if (!ParseInteger(value.m_text, number) || number < -2147483648LL || number > 0xFFFFFFFFLL)
                return Fail(line, "\"" + value.m_text + "\" is no integer", error);
            if (type.m_form == EValueForm_Integers16)
                Append<int16_t>(out, int16_t(number));
            else
                Append<uint32_t>(out, uint32_t(number));
        }
        return true;
    case EValueForm_Integer64:
        if (!ParseInteger(values[0].m_text, number))
            return Fail(line, "\"" + values[0].m_text + "\" is no integer", error);
        Append<int64_t>(out, number);
        return true;
    case EValueForm_Floats:
    case EValueForm_FPoint3:
        for (const Token& value : values)
        {
            if (!ParseFloat(value.m_text, real))
                return Fail(line, "\"" + value.m_text + "\" is no number", error);
            Append<float>(out, real);
        }
        // A fourth float of zero pads the three values to 16 bytes.
        if (type.m_form == EValueForm_FPoint3)
            Append<float>(out, 0.0f);
        return true;
    case EValueForm_Boolean:
        if (values[0].m_text != "0" && values[0].m_text != "1" && values[0].m_text != "true" &&
            values[0].m_text != "false")
            return Fail(line, "a boolean is 0, 1, true or false", error);
        out.push_back(values[0].m_text == "1" || values[0].m_text == "true" ? 1 : 0);
        return true;
    case EValueForm_String:
        property.m_text = values[0].m_text;
        return true;
    case EValueForm_FileName:
        out.assign(values[0].m_text.begin(), values[0].m_text.end());
        // The closing zero is part of the value, so ab takes three bytes.
        out.push_back(0);
        return true;
    case EValueForm_Unicode:
        // The step through uint8_t stops sign extension where char is signed: the byte 0xE9
        // becomes 0x00E9 and not 0xFFE9.
        for (const char c : values[0].m_text)
            Append<char16_t>(out, char16_t(uint8_t(c)));
        Append<char16_t>(out, 0);
        return true;
    case EValueForm_Hex:
        return ParseHex(values[0].m_text, out) ? true : Fail(line, "bytes are written as hexadecimal pairs", error);
    case EValueForm_Raw:
    {
        // raw ALIGNMENT HEX: {length, alignment, alignment bytes of slack, payload}.
        std::vector<uint8_t> payload;
        // The limits keep both numbers within the two 16-bit fields that start the block.
        if (values.size() != 2 || !ParseInteger(values[0].m_text, number) || number < 0 || number > 0x7FFF ||
            !ParseHex(values[1].m_text, payload) || payload.size() > 0xFFFF)
            return Fail(line, "a raw block is an alignment and hexadecimal bytes", error);
        // For raw 4 AABB the value is 02 00, 04 00, four zero bytes, then AA BB: ten bytes in all.
        Append<uint16_t>(out, uint16_t(payload.size()));
        Append<uint16_t>(out, uint16_t(number));
        out.insert(out.end(), size_t(number), 0);
        out.insert(out.end(), payload.begin(), payload.end());
        return true;
    }
    case EValueForm_Matrix:
        return MatrixValue(line, values, out, error);
    case EValueForm_Actor:
        // These two words are tested before the labels, so an actor labelled player or none cannot
        // be named by a property, though a SET line still finds it.
        if (values[0].m_text == "player")
            Append<int32_t>(out, kPlayerActor);
        else if (values[0].m_text == "none")
            Append<int32_t>(out, kNoActor);
        else if (!Label(line, m_labels.m_actors, values[0].m_text, "actor", index, error))
            return false;
        else
            Append<int32_t>(out, int32_t(index));
        return true;
    case EValueForm_Counter:
    case EValueForm_Set:
        if (!Label(line, type.m_form == EValueForm_Counter ? m_labels.m_counters : m_labels.m_sets, values[0].m_text,
                   type.m_form == EValueForm_Counter ? "counter" : "set", index, error))
            return false;
        Append<int32_t>(out, int32_t(index));
        return true;
    case EValueForm_Model:
        // A numeric word is taken as the id without asking the resolver.
        if (ParseInteger(values[0].m_text, number))
            index = uint32_t(number);
        else if (!m_models || !m_models(values[0].m_text, index))
            return Fail(line, "unknown model \"" + values[0].m_text + "\"", error);
        Append<uint32_t>(out, index);
        return true;
    }
    // Each form returns from its own case, so this is reached only by a form without one.
    return false;
}

// Adds a property to the current record, once its value has been read in full. Names are not
// compared, so a repeated one is added again.
bool SourceParser::ReadProperty(const Line& line, std::string& error)
{
    if (m_record == nullptr)
        return Fail(line, "a property outside an ACTOR or NODE", error);
    const std::vector<Token>& t = line.m_tokens;
    if (t.size() < 2 || t[1].m_quoted)
        return Fail(line, "a property needs a type", error);
    const TypeWord* const type = FindTypeWord(t[1].m_text);
    if (type == nullptr)
        return Fail(line, "unknown property type \"" + t[1].m_text + "\"", error);
    MissionPropertySpec property;
    property.m_name = t[0].m_text;
    property.m_type = type->m_type;
    // The values start at the third token, and the list may be empty, as for a none property.
    if (!ReadValue(line, *type, std::vector<Token>(t.begin() + 2, t.end()), property, error))
        return false;
    m_record->m_properties.push_back(property);
    return true;
}

// Runs both passes over the lines. The order matters: labels, then the reservations that depend on
// their numbers, then the lines.
bool SourceParser::Parse(const std::vector<Line>& lines, std::string& error)
{
    if (!GatherLabels(lines, error))
        return false;
    // Records are appended in place: reserve so that the record being read keeps its address.
    m_out.m_spec.m_actors.reserve(m_labels.m_actors.size());
    m_out.m_spec.m_nodes.reserve(m_labels.m_nodes.size());
    // One collection for each node is the most that ReadWire can make, so m_wires never dangles
    // through growth.
    m_out.m_spec.m_wireCollections.reserve(m_labels.m_nodes.size());
    for (const Line& line : lines)
    {
        if (!ReadLine(line, error))
            return false;
    }
    // Only a source with no lines left after tokenising gets here, since any other first line than
    // MISSION has failed in ReadLine.
    if (!m_haveMission)
    {
        error = m_fileName + ": no MISSION line";
        return false;
    }
    return true;
}
} // namespace

namespace MissionSourceReader
{
// Clears out before reading. After a failure it holds whatever was read up to the bad line, so
// callers should use it on success only.
bool Read(const std::string& text, const std::string& fileName, const MissionModelResolver& models, MissionSource& out,
          std::string& error)
{
    out = MissionSource{};
    std::vector<Line> lines;
    if (!Tokenise(text, lines, error))
    {
        error = fileName + ":" + error;
        return false;
    }
    SourceParser parser(fileName, models, out);
    return parser.Parse(lines, error);
}

// Reads the whole file in binary and hands the text to Read. Messages carry the file's name
// without its folders, except when the file cannot be opened, where the full path is given.
bool ReadFile(const std::filesystem::path& path, const MissionModelResolver& models, MissionSource& out,
              std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot read " + path.string();
        return false;
    }
    std::ostringstream text;
    // An empty file puts nothing into the stream, and Read then reports that there is no MISSION
    // line.
    text << file.rdbuf();
    return Read(text.str(), path.filename().string(), models, out, error);
}
} // namespace MissionSourceReader
