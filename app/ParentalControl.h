#pragma once

#include <cstdint>
#include <string_view>

class HostProcess;
class WindowSystem;

/// The refusal message of the parental controls in one language (UTF-8).
struct ParentalRefusalMessage
{
    std::string_view m_text;
    std::string_view m_caption;
};

/// The refusal message for the user's interface language (its primary language byte): German,
/// Spanish, French and Italian have their own, every other language gets the English one.
const ParentalRefusalMessage& ParentalRefusalFor(uint8_t language);

/// Asks the parental controls whether the program at the first argument may be played; on a
/// refusal shows the message in the user's language (no owner window, error icon) and answers
/// false. True when allowed, when the controls cannot be asked, and when there is no argument.
bool PassesParentalCheck(HostProcess& process, WindowSystem& windows);
