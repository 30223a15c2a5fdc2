/*
 * Turns the preprocessed lines of an effect source into parameters and techniques. Read walks the
 * lines with one index and branches on the first word: a parameter line goes through
 * ParseDeclaration, which cuts it into tokens, and then AddParameter; a technique line hands the
 * index to ReadTechnique, which hands it on to ReadPass for the GLSL. The block readers move the
 * index past what they consume, so Read resumes behind the closing brace. The first error ends the
 * reading: Fail writes the message and its false is passed straight up.
 */
#include "tools/content/EffectSourceReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

namespace EffectSourceReader
{
namespace
{
constexpr std::string_view kParameterWord = "parameter";
constexpr std::string_view kTechniqueWord = "technique";
constexpr std::string_view kPassWord = "pass";
constexpr std::string_view kVertexLabel = "vertex:";
constexpr std::string_view kFragmentLabel = "fragment:";

bool Fail(std::string& error, uint32_t line, const std::string& reason)
{
    error = "line " + std::to_string(line) + ": " + reason;
    return false;
}

bool IsNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The empty test has to come first because front() on an empty view is undefined. "t_2x" passes,
// "2x" fails on its leading digit.
bool IsName(std::string_view text)
{
    return !text.empty() && std::isdigit(static_cast<unsigned char>(text.front())) == 0 &&
           std::all_of(text.begin(), text.end(), IsNameChar);
}

/// Splits a declaration into words and the single characters [ ] = , : ;
std::vector<std::string_view> Tokens(std::string_view text)
{
    // The views point into `text` and hold only as long as the caller's string does, so whatever
    // outlives the declaration must be copied. "a[4];" gives a, [, 4, ] and ;.
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < text.size())
    {
        const char c = text[i];
        if (c == ' ' || c == '\t')
        {
            ++i;
            continue;
        }
        if (c == '[' || c == ']' || c == '=' || c == ',' || c == ':' || c == ';')
        {
            tokens.push_back(text.substr(i, 1));
            ++i;
            continue;
        }
        const size_t start = i;
        // A word ends before the next blank or separator without consuming it, so the outer loop
        // meets that separator again and pushes it as its own token.
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && std::string_view("[]=,:;").find(text[i]) ==
                                                                               std::string_view::npos)
            ++i;
        tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

bool ParseUnsigned(std::string_view text, uint32_t& value)
{
    // from_chars takes no sign or leading blank and reports overflow in `code`; the end test then
    // refuses a partly read word such as "4x".
    const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
    return code == std::errc() && end == text.data() + text.size();
}

bool ParseNumber(std::string_view text, float& value)
{
    // strtof needs a terminated string; declarations are short.
    const std::string copy(text);
    char* end = nullptr;
    value = std::strtof(copy.c_str(), &end);
    // strtof stops at the first character it cannot use, so the whole word must be consumed: "0.5"
    // passes, "1.0f" stops before the f and is refused.
    return !copy.empty() && end == copy.c_str() + copy.size();
}

/// The class, type and shape of a type word; false for an unknown word.
bool ParseType(std::string_view word, EffectSourceParameter& parameter)
{
    struct Named
    {
        std::string_view m_word;
        EParameterClass m_class;
        EParameterType m_type;
    };
    static constexpr Named kNamed[] = {
        {"bool", EParameterClass_Scalar, EParameterType_Bool},
        {"int", EParameterClass_Scalar, EParameterType_Int},
        {"float", EParameterClass_Scalar, EParameterType_Float},
        {"texture2D", EParameterClass_Object, EParameterType_Texture2D},
        {"textureCube", EParameterClass_Object, EParameterType_TextureCube},
        {"sampler2D", EParameterClass_Object, EParameterType_Sampler2D},
        {"samplerCube", EParameterClass_Object, EParameterType_SamplerCube},
    };
    // Exact words come first, so plain "float" is settled as a scalar before the prefix test
    // below, which would find no shape behind it and refuse it.
    for (const Named& named : kNamed)
    {
        if (named.m_word == word)
        {
            parameter.m_class = named.m_class;
            parameter.m_type = named.m_type;
            const bool object = named.m_class == EParameterClass_Object;
            parameter.m_rows = object ? 0 : 1;
            parameter.m_columns = object ? 0 : 1;
            return true;
        }
    }
    // float2-float4 (vectors) and floatRxC (matrices).
    constexpr std::string_view kFloat = "float";
    if (word.substr(0, kFloat.size()) != kFloat)
        return false;
    const std::string_view shape = word.substr(kFloat.size());
    auto digit = [](char c, int low, int high) { return c >= '0' + low && c <= '0' + high; };
    parameter.m_type = EParameterType_Float;
    if (shape.size() == 1 && digit(shape[0], 2, 4))
    {
        parameter.m_class = EParameterClass_Vector;
        parameter.m_rows = 1;
        parameter.m_columns = uint8_t(shape[0] - '0');
        return true;
    }
    // "float4x3" gives 4 rows and 3 columns. One column is allowed but one row is not: "float2x1"
    // passes, "float1x4" is refused.
    if (shape.size() == 3 && digit(shape[0], 2, 4) && shape[1] == 'x' && digit(shape[2], 1, 4))
    {
        parameter.m_class = EParameterClass_MatrixRows;
        parameter.m_rows = uint8_t(shape[0] - '0');
        parameter.m_columns = uint8_t(shape[2] - '0');
        return true;
    }
    return false;
}

/// Reads the default values after "=" up to the next ":" or ";".
bool ParseDefaults(const std::vector<std::string_view>& tokens, size_t& at, EffectSourceParameter& parameter,
                   uint32_t line, std::string& error)
{
    // On entry `at` is just past "="; on success it is at the first token after the defaults,
    // where ParseDeclaration goes on. A float4x4 needs 4 * 4 = 16 values.
    const uint32_t count = uint32_t(parameter.m_rows) * parameter.m_columns;
    if (parameter.IsTexture() || parameter.m_elements != 0)
        return Fail(error, line, parameter.m_name + ": arrays and textures take no default");
    if (at < tokens.size() && tokens[at] == "identity")
    {
        if (parameter.m_class != EParameterClass_MatrixRows || parameter.m_rows != parameter.m_columns)
            return Fail(error, line, parameter.m_name + ": identity needs a square matrix");
        parameter.m_defaults.assign(count, 0.0f);
        // Row-major order puts element (i, i) at i * columns + i: 0, 4 and 8 for a 3 x 3 matrix.
        for (uint32_t i = 0; i < parameter.m_rows; ++i)
            parameter.m_defaults[i * parameter.m_columns + i] = 1.0f;
        ++at;
        return true;
    }
    for (;;)
    {
        if (at >= tokens.size())
            return Fail(error, line, parameter.m_name + ": value expected");
        const std::string_view word = tokens[at++];
        float value = 0.0f;
        // A bool takes just the two words, stored as 1 and 0; the digits themselves are refused
        // for it.
        if (parameter.m_type == EParameterType_Bool && (word == "true" || word == "false"))
            value = word == "true" ? 1.0f : 0.0f;
        else if (parameter.m_type == EParameterType_Bool || !ParseNumber(word, value))
            return Fail(error, line, parameter.m_name + ": bad value '" + std::string(word) + "'");
        else if (parameter.m_type == EParameterType_Int && value != float(int32_t(value)))
            return Fail(error, line, parameter.m_name + ": an int takes a whole number");
        parameter.m_defaults.push_back(value);
        if (at < tokens.size() && tokens[at] == ",")
        {
            ++at;
            continue;
        }
        break;
    }
    // A missing comma surfaces here as well: "float2 v = 1 2;" leaves the loop after the 1 and
    // fails with 2 expected, 1 given.
    if (parameter.m_defaults.size() != count)
        return Fail(error, line,
                    parameter.m_name + ": " + std::to_string(count) + " values expected, " +
                        std::to_string(parameter.m_defaults.size()) + " given");
    return true;
}

// The parts have one fixed order: type, name, array length, default, unit, semicolon. Each
// optional part is entered by its leading character and leaves `at` behind it, so a default
// written after the unit ends up at the ';' test and fails.
bool ParseDeclaration(const EffectSourceLine& source, EffectSourceParameter& parameter, std::string& error)
{
    const uint32_t line = source.m_number;
    const std::vector<std::string_view> tokens = Tokens(source.m_text);
    size_t at = 1;   // past "parameter"
    if (at >= tokens.size() || !ParseType(tokens[at], parameter))
        return Fail(error, line, "unknown parameter type" + (at < tokens.size() ? " '" + std::string(tokens[at]) + "'"
                                                                                  : std::string()));
    ++at;
    if (at >= tokens.size() || !IsName(tokens[at]))
        return Fail(error, line, "parameter name expected");
    parameter.m_name = std::string(tokens[at++]);
    parameter.m_line = line;

    if (at < tokens.size() && tokens[at] == "[")
    {
        uint32_t elements = 0;
        // The bound comes first so that both tokens behind "[" exist before they are read.
        // Refusing length 0 leaves an m_elements of 0 free to mean "no array" in ParseDefaults.
        if (at + 2 >= tokens.size() || !ParseUnsigned(tokens[at + 1], elements) || tokens[at + 2] != "]" ||
            elements < 2 || elements > kMaxArrayElements)
            return Fail(error, line,
                        parameter.m_name + ": array length of 2-" + std::to_string(kMaxArrayElements) + " expected");
        if (parameter.IsTexture())
            return Fail(error, line, parameter.m_name + ": textures cannot be arrays");
        parameter.m_elements = uint16_t(elements);
        at += 3;
    }
    if (at < tokens.size() && tokens[at] == "=")
    {
        ++at;
        if (!ParseDefaults(tokens, at, parameter, line, error))
            return false;
    }
    if (at < tokens.size() && tokens[at] == ":")
    {
        uint32_t unit = 0;
        if (at + 2 >= tokens.size() || tokens[at + 1] != "unit" || !ParseUnsigned(tokens[at + 2], unit) ||
            unit >= kTextureUnits)
            return Fail(error, line,
                        parameter.m_name + ": ': unit N' with N 0-" + std::to_string(kTextureUnits - 1) + " expected");
        if (!parameter.IsTexture())
            return Fail(error, line, parameter.m_name + ": only textures and samplers have a unit");
        parameter.m_unit = uint8_t(unit);
        at += 3;
    }
    if (parameter.IsTexture() && parameter.m_unit == EffectSourceParameter::kNoUnit)
        return Fail(error, line, parameter.m_name + ": a texture needs ': unit N'");
    if (at >= tokens.size() || tokens[at] != ";")
        return Fail(error, line, parameter.m_name + ": ';' expected");
    // A second declaration on the same line is thus an error and is not dropped silently.
    if (at + 1 != tokens.size())
        return Fail(error, line, parameter.m_name + ": text after ';'");
    return true;
}

// Checks what a declaration cannot know about itself: whether its name or unit clashes with those
// read before. The error names the line of the later declaration.
bool AddParameter(EffectSource& source, EffectSourceParameter parameter, std::string& error)
{
    if (source.FindParameter(parameter.m_name) != nullptr)
        return Fail(error, parameter.m_line, parameter.m_name + " declared twice");
    if (parameter.IsTexture())
        for (const EffectSourceParameter& other : source.m_parameters)
            if (other.m_unit == parameter.m_unit)
                return Fail(error, parameter.m_line,
                            parameter.m_name + ": unit " + std::to_string(parameter.m_unit) + " already taken by " +
                                other.m_name);
    if (source.m_parameters.size() == kMaxParameters)
        return Fail(error, parameter.m_line, "more than " + std::to_string(kMaxParameters) + " parameters");
    source.m_parameters.push_back(std::move(parameter));
    return true;
}

/// "keyword name" or "keyword name {"; true when the line has that form. `brace` tells whether
/// the opening brace stood on the line.
bool HeaderLine(std::string_view text, std::string_view keyword, std::string& name, bool& brace)
{
    // The blank after the keyword is required, so "passage x" is not taken for a pass. The size
    // test must precede the index, which would otherwise run past the text.
    if (text.substr(0, keyword.size()) != keyword || text.size() == keyword.size() ||
        (text[keyword.size()] != ' ' && text[keyword.size()] != '\t'))
        return false;
    std::string_view rest = text.substr(keyword.size());
    // "technique t_2x{" and "technique t_2x {" both give t_2x. The name is not checked here:
    // "technique a b" yields "a b", which IsName refuses in ReadBlockHeader.
    brace = !rest.empty() && rest.back() == '{';
    if (brace)
        rest.remove_suffix(1);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t'))
        rest.remove_suffix(1);
    name = std::string(rest);
    return true;
}

/// Reads "keyword name" and its opening brace (on the same or the next line) from line `at`.
bool ReadBlockHeader(const std::vector<EffectSourceLine>& lines, size_t& at, std::string_view keyword,
                     std::string& name, std::string& error)
{
    bool brace = false;
    if (!HeaderLine(lines[at].m_text, keyword, name, brace) || !IsName(name))
        return Fail(error, lines[at].m_number, std::string(keyword) + " name expected");
    const uint32_t number = lines[at].m_number;
    ++at;
    if (!brace)
    {
        // A brace on the next line must stand alone. On success `at` is the first line of the
        // body, which may already be past the end.
        if (at >= lines.size() || lines[at].m_text != "{")
            return Fail(error, number, "'{' expected after " + std::string(keyword) + " " + name);
        ++at;
    }
    return true;
}

// Collects the GLSL of a pass as text. `depth` counts the open GLSL braces; a label or a lone "}"
// has its special meaning at depth 0 alone, so a function's closing brace, met at depth 1, goes
// into the code.
bool ReadPass(const std::vector<EffectSourceLine>& lines, size_t& at, EffectSourcePass& pass, std::string& error)
{
    const uint32_t start = lines[at].m_number;
    if (!ReadBlockHeader(lines, at, kPassWord, pass.m_name, error))
        return false;
    // The string of the stage being read, null until the first label, so code before a label is an
    // error. The stages may come in either order.
    std::string* stage = nullptr;
    bool seenVertex = false;
    bool seenFragment = false;
    int depth = 0;
    for (; at < lines.size(); ++at)
    {
        const EffectSourceLine& line = lines[at];
        if (depth == 0 && line.m_text == "}")
        {
            ++at;
            if (!seenVertex || !seenFragment || pass.m_vertex.empty() || pass.m_fragment.empty())
                return Fail(error, start, "pass " + pass.m_name + " needs vertex: and fragment: code");
            return true;
        }
        if (depth == 0 && (line.m_text == kVertexLabel || line.m_text == kFragmentLabel))
        {
            const bool vertex = line.m_text == kVertexLabel;
            bool& seen = vertex ? seenVertex : seenFragment;
            if (seen)
                return Fail(error, line.m_number, "second " + line.m_text + " in pass " + pass.m_name);
            seen = true;
            stage = vertex ? &pass.m_vertex : &pass.m_fragment;
            continue;
        }
        if (stage == nullptr)
            return Fail(error, line.m_number, "vertex: or fragment: expected");
        for (char c : line.m_text)
        {
            // Tested after each character, not each line: "} else {" at depth 2 goes 1, 2 and
            // passes, while at depth 0 it drops to -1 and fails, though its braces cancel out.
            depth += c == '{' ? 1 : c == '}' ? -1 : 0;
            if (depth < 0)
                return Fail(error, line.m_number, "unbalanced '}' in pass " + pass.m_name);
        }
        *stage += line.m_text;
        *stage += '\n';
    }
    return Fail(error, start, "pass " + pass.m_name + " not closed");
}

// `at` starts on the "technique" line and on success ends behind its "}". The technique joins
// `source` at that brace, so one that fails halfway is never in the list.
bool ReadTechnique(const std::vector<EffectSourceLine>& lines, size_t& at, EffectSource& source, std::string& error)
{
    const uint32_t start = lines[at].m_number;
    EffectSourceTechnique technique;
    if (!ReadBlockHeader(lines, at, kTechniqueWord, technique.m_name, error))
        return false;
    for (const EffectSourceTechnique& other : source.m_techniques)
        if (other.m_name == technique.m_name)
            return Fail(error, start, "technique " + technique.m_name + " declared twice");
    while (at < lines.size())
    {
        if (lines[at].m_text == "}")
        {
            ++at;
            if (technique.m_passes.empty())
                return Fail(error, start, "technique " + technique.m_name + " has no pass");
            source.m_techniques.push_back(std::move(technique));
            return true;
        }
        // Effects are drawn in one pass; a second could never run.
        if (!technique.m_passes.empty())
            return Fail(error, lines[at].m_number, "technique " + technique.m_name + " has a second pass");
        // Any line other than "}" is taken as the start of a pass; if it is not one,
        // ReadBlockHeader reports it with "pass name expected".
        EffectSourcePass pass;
        if (!ReadPass(lines, at, pass, error))
            return false;
        technique.m_passes.push_back(std::move(pass));
    }
    return Fail(error, start, "technique " + technique.m_name + " not closed");
}
}

bool Read(const std::vector<EffectSourceLine>& lines, EffectSource& source, std::string& error)
{
    // Nothing from an earlier call remains. After a failure `source` may hold what was read up to
    // the bad line, so use it only when the result is true.
    source = EffectSource();
    size_t at = 0;
    while (at < lines.size())
    {
        const EffectSourceLine& line = lines[at];
        std::string name;
        bool brace = false;
        if (HeaderLine(line.m_text, kParameterWord, name, brace))
        {
            EffectSourceParameter parameter;
            if (!ParseDeclaration(line, parameter, error) || !AddParameter(source, std::move(parameter), error))
                return false;
            ++at;
        }
        else if (HeaderLine(line.m_text, kTechniqueWord, name, brace))
        {
            if (!ReadTechnique(lines, at, source, error))
                return false;
        }
        else
            return Fail(error, line.m_number, "parameter or technique expected");
    }
    if (source.m_techniques.empty())
    {
        error = "no technique";
        return false;
    }
    return true;
}

bool ReadVariant(std::string_view text, const std::vector<std::string>& defines, EffectSource& source,
                 std::string& error)
{
    std::vector<EffectSourceLine> lines;
    // Read runs only after Run succeeded, so `error` comes from the step that failed, and a
    // preprocessing failure leaves `source` untouched. Its line numbers are still those of the
    // file, since each kept line carries its own.
    return EffectSourcePreprocessor(defines).Run(text, lines, error) && Read(lines, source, error);
}
}
