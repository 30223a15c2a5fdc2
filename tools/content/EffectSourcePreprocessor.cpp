/*
 * Reduces an effect source to the lines kept under a set of defined names, each with its original
 * line number. Run first strips comments, then walks the lines with a stack of open #if sections;
 * ConditionParser evaluates the #if and #elif conditions against IsDefined. Directives are
 * consumed and blank lines dropped. An error stops the run with a message that starts with the
 * line number.
 */
#include "tools/content/EffectSourcePreprocessor.h"

#include <algorithm>
#include <cctype>

namespace
{
// Carriage return counts as blank, so Trim also removes it from lines ending in CR LF. Newline is
// absent because StripComments has split on it already.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

bool IsNameStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool IsNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Returns a view into the caller's characters, which must outlive it.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string LineError(uint32_t line, const std::string& reason)
{
    return "line " + std::to_string(line) + ": " + reason;
}

/// The directive as written, "#" and its name. (Built in steps: GCC 12 at -O2 takes
/// `"#" + std::string(directive)` for an overlapping copy.)
std::string DirectiveText(std::string_view directive)
{
    std::string text(1, '#');
    text += directive;
    return text;
}

/// Splits `text` into lines with comments replaced by one blank each (so that tokens on either
/// side stay apart) and line numbers kept; false for a block comment left open at the end.
bool StripComments(std::string_view text, std::vector<std::string>& lines, std::string& error)
{
    // One line exists from the start, so lines.back() is valid before the first newline.
    lines.assign(1, std::string());
    bool inBlock = false;
    uint32_t blockStart = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        // Newlines are handled before the block comment test so that a comment spanning several
        // lines still yields one entry per source line, which keeps the numbers in later messages
        // right.
        if (c == '\n')
        {
            lines.emplace_back();
            continue;
        }
        if (inBlock)
        {
            if (c == '*' && i + 1 < text.size() && text[i + 1] == '/')
            {
                inBlock = false;
                ++i;
            }
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/')
        {
            // Stops just before the newline, leaving it for the next round to start a new line.
            while (i + 1 < text.size() && text[i + 1] != '\n')
                ++i;
            lines.back() += ' ';
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '*')
        {
            inBlock = true;
            blockStart = uint32_t(lines.size());
            lines.back() += ' ';
            // Steps over the star, so that a slash right after it is not taken for the end of the
            // comment.
            ++i;
            continue;
        }
        lines.back() += c;
    }
    if (inBlock)
    {
        error = LineError(blockStart, "comment not closed");
        return false;
    }
    return true;
}

/// Evaluates one #if / #elif condition.
class ConditionParser
{
public:
    // Both arguments are kept by view or reference, so the text and the preprocessor must outlive
    // the parser. The methods below form a recursive descent: ParseOr calls ParseAnd, which calls
    // ParseUnary, so && binds tighter than || and ! tighter than both.
    ConditionParser(std::string_view text, const EffectSourcePreprocessor& names) : m_text(text), m_names(names) {}

    /// The condition's value; false with a reason when it does not parse.
    bool Evaluate(bool& value, std::string& reason)
    {
        // The comma expression skips trailing blanks before the end test. Text left over, as in "A
        // B", fails although ParseOr succeeded on A.
        if (!ParseOr(value) || (SkipBlanks(), m_pos != m_text.size()))
        {
            reason = m_reason.empty() ? "unexpected text in condition" : m_reason;
            return false;
        }
        return true;
    }

private:
    void SkipBlanks()
    {
        while (m_pos < m_text.size() && IsBlank(m_text[m_pos]))
            ++m_pos;
    }
    // Leading blanks are consumed even when the token does not match; the token itself only on a
    // match.
    bool Accept(std::string_view token)
    {
        SkipBlanks();
        if (m_text.substr(m_pos, token.size()) != token)
            return false;
        m_pos += token.size();
        return true;
    }
    bool Fail(const char* reason)
    {
        // The first reason is kept, as it comes from the innermost failing rule.
        if (m_reason.empty())
            m_reason = reason;
        return false;
    }
    std::string_view Name()
    {
        SkipBlanks();
        const size_t start = m_pos;
        if (m_pos < m_text.size() && IsNameStart(m_text[m_pos]))
            while (m_pos < m_text.size() && IsNameChar(m_text[m_pos]))
                ++m_pos;
        return m_text.substr(start, m_pos - start);
    }
    bool ParseOr(bool& value)
    {
        if (!ParseAnd(value))
            return false;
        while (Accept("||"))
        {
            bool right = false;
            // The right side is parsed even when value is already true, because its text has to be
            // consumed and checked; the results combine afterwards.
            if (!ParseAnd(right))
                return false;
            value = value || right;
        }
        return true;
    }
    bool ParseAnd(bool& value)
    {
        if (!ParseUnary(value))
            return false;
        while (Accept("&&"))
        {
            bool right = false;
            if (!ParseUnary(right))
                return false;
            value = value && right;
        }
        return true;
    }
    bool ParseUnary(bool& value)
    {
        if (Accept("!"))
        {
            if (!ParseUnary(value))
                return false;
            value = !value;
            return true;
        }
        return ParsePrimary(value);
    }
    bool ParsePrimary(bool& value)
    {
        if (Accept("("))
        {
            if (!ParseOr(value))
                return false;
            return Accept(")") || Fail("missing ) in condition");
        }
        SkipBlanks();
        if (m_pos < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_pos])) != 0)
        {
            bool nonZero = false;
            while (m_pos < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_pos])) != 0)
                nonZero = nonZero || m_text[m_pos++] != '0';
            if (m_pos < m_text.size() && IsNameChar(m_text[m_pos]))
                return Fail("bad number in condition");
            value = nonZero;
            return true;
        }
        const std::string_view name = Name();
        if (name.empty())
            return Fail("name or number expected in condition");
        // A bare name stands for its own definedness, so A and defined(A) give the same value, and
        // an unknown name is false, not an error.
        if (name != "defined")
        {
            value = m_names.IsDefined(name);
            return true;
        }
        // Remembers the bracket so that defined A and defined(A) both parse, while an opened
        // bracket without its end is refused.
        const bool parenthesised = Accept("(");
        const std::string_view tested = Name();
        if (tested.empty())
            return Fail("name expected after defined");
        if (parenthesised && !Accept(")"))
            return Fail("missing ) after defined");
        value = m_names.IsDefined(tested);
        return true;
    }

    std::string_view m_text;
    const EffectSourcePreprocessor& m_names;
    size_t m_pos = 0;
    std::string m_reason;
};

/// One open #if section.
struct OpenSection
{
    uint32_t m_line = 0;          ///< where the #if stands, for "not closed"
    bool m_outerActive = true;    ///< whether the enclosing text is kept
    bool m_taken = false;         ///< whether a branch of this section has been kept already
    bool m_active = false;        ///< whether the current branch is kept
    // Set by #else; after it an #elif or another #else is an error.
    bool m_seenElse = false;
};
}

bool EffectSourcePreprocessor::IsDefined(std::string_view name) const
{
    return std::find(m_defines.begin(), m_defines.end(), name) != m_defines.end();
}

bool EffectSourcePreprocessor::Run(std::string_view text, std::vector<EffectSourceLine>& lines,
                                   std::string& error) const
{
    lines.clear();
    std::vector<std::string> raw;
    if (!StripComments(text, raw, error))
        return false;

    std::vector<OpenSection> sections;
    // Looking at the innermost section is enough, since its m_active already includes that of the
    // sections around it.
    auto active = [&sections] { return sections.empty() || sections.back().m_active; };
    for (size_t index = 0; index < raw.size(); ++index)
    {
        const uint32_t number = uint32_t(index + 1);
        const std::string_view line = Trim(raw[index]);
        if (line.empty())
            continue;
        if (line.front() != '#')
        {
            if (active())
                lines.push_back(EffectSourceLine{number, std::string(line)});
            continue;
        }

        std::string_view rest = Trim(line.substr(1));
        size_t nameEnd = 0;
        // The name ends at the first character that cannot belong to it, so #if(A) reads as
        // directive if with argument (A).
        while (nameEnd < rest.size() && IsNameChar(rest[nameEnd]))
            ++nameEnd;
        const std::string_view directive = rest.substr(0, nameEnd);
        const std::string_view argument = Trim(rest.substr(nameEnd));

        // Shared by the four directives that take a condition. It also runs inside dropped text,
        // so a malformed condition there still fails the run.
        auto condition = [&](bool& value) {
            std::string reason;
            if (argument.empty())
                reason = DirectiveText(directive) + " without a condition";
            else if (directive == "if" || directive == "elif")
            {
                if (ConditionParser(argument, *this).Evaluate(value, reason))
                    return true;
            }
            else
            {
                size_t end = 0;
                while (end < argument.size() && IsNameChar(argument[end]))
                    ++end;
                if (end > 0 && end == argument.size() && IsNameStart(argument.front()))
                {
                    // True for ifdef on a defined name and for ifndef on an undefined one: in the
                    // latter case both sides are false and so equal.
                    value = IsDefined(argument) == (directive == "ifdef");
                    return true;
                }
                reason = DirectiveText(directive) + " takes one name";
            }
            error = LineError(number, reason);
            return false;
        };

        if (directive == "if" || directive == "ifdef" || directive == "ifndef")
        {
            bool value = false;
            if (!condition(value))
                return false;
            OpenSection section;
            section.m_line = number;
            // Read before the push, while the top of the stack is still the enclosing section.
            section.m_outerActive = active();
            section.m_active = section.m_outerActive && value;
            section.m_taken = value;
            sections.push_back(section);
        }
        else if (directive == "elif")
        {
            if (sections.empty() || sections.back().m_seenElse)
            {
                error = LineError(number, sections.empty() ? "#elif without #if" : "#elif after #else");
                return false;
            }
            bool value = false;
            if (!condition(value))
                return false;
            OpenSection& section = sections.back();
            // Uses m_taken as left by the earlier branches, so it must be set before the next line
            // updates it. With A and B both defined, #if A keeps its branch and #elif B is
            // dropped.
            section.m_active = section.m_outerActive && !section.m_taken && value;
            section.m_taken = section.m_taken || value;
        }
        else if (directive == "else" || directive == "endif")
        {
            // Comments are blanks by now, so a remark after #endif passes.
            if (!argument.empty())
            {
                error = LineError(number, "text after #" + std::string(directive));
                return false;
            }
            if (sections.empty())
            {
                error = LineError(number, DirectiveText(directive) + " without #if");
                return false;
            }
            if (directive == "endif")
            {
                sections.pop_back();
                continue;
            }
            OpenSection& section = sections.back();
            if (section.m_seenElse)
            {
                error = LineError(number, "second #else");
                return false;
            }
            section.m_seenElse = true;
            section.m_active = section.m_outerActive && !section.m_taken;
            section.m_taken = true;
        }
        else
        {
            error = LineError(number, "unknown directive #" + std::string(directive));
            return false;
        }
    }
    if (!sections.empty())
    {
        // Names the innermost open section, whose #if was the last one left unmatched.
        error = LineError(sections.back().m_line, "#if not closed by #endif");
        return false;
    }
    return true;
}
