#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// One line of an effect source that survived preprocessing, with the line number it had in the
/// file so that later errors can still point at it.
struct EffectSourceLine
{
    uint32_t m_number = 0;   ///< 1-based, in the source file
    std::string m_text;      ///< without comments, leading and trailing blanks; never empty
};

/// The preprocessing step of effect sources: strips comments, keeps the lines of the sections
/// whose conditions hold and drops blank lines. Conditions are the small subset authors use to
/// select a variant's features: #if, #ifdef, #ifndef, #elif, #else, #endif with `defined(NAME)`,
/// `defined NAME`, bare names (1 when defined, 0 when not), decimal numbers, `!`, `&&`, `||` and
/// parentheses. Names are only tested, never substituted into the text: a component that shares
/// its name with a shader parameter ("g_bEnvAlphaBound") leaves that parameter's uses intact.
class EffectSourcePreprocessor
{
public:
    /// Names that count as defined.
    explicit EffectSourcePreprocessor(std::vector<std::string> defines) : m_defines(std::move(defines)) {}

    /// The kept lines of `text`; false with "line N: reason" in `error` for an unterminated
    /// comment, an unknown directive, a condition that does not parse, or unbalanced sections.
    bool Run(std::string_view text, std::vector<EffectSourceLine>& lines, std::string& error) const;

    bool IsDefined(std::string_view name) const;

private:
    std::vector<std::string> m_defines;
};
