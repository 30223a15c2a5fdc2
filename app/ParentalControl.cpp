/*
 * Asks the host whether the user may play and, on a refusal, shows a message in the user's
 * interface language. The check needs the program path from the argument list; the language is
 * read only once access is refused, and picks a row from a fixed table.
 */
#include "app/ParentalControl.h"

#include "platform/host/HostProcess.h"
#include "platform/host/WindowSystem.h"

#include <string>
#include <vector>

namespace
{
/// One row of the refusal table: a language byte and its message.
struct ParentalRefusalRow
{
    uint8_t m_language;
    ParentalRefusalMessage m_message;
};

constexpr ParentalRefusalRow kRefusals[] = {
    {EUserLanguage_German, {"Sie haben nicht die Erlaubnis, dieses Spiel zu spielen.", "KINDERSICHERUNG"}},
    {EUserLanguage_Spanish, {"No tienes permiso para jugar a este juego.", "CONTROL PARENTAL"}},
    {EUserLanguage_French, {"Vous n\u2019\u00eates pas autoris\u00e9 \u00e0 jouer \u00e0 ce jeu.", "CONTR\u00d4LE PARENTAL"}},
    {EUserLanguage_Italian, {"Non hai il permesso di utilizzare a questo gioco.", "CONTROLLO GENITORI"}},
};

constexpr ParentalRefusalMessage kEnglishRefusal = {
    "You do not have the required permissions to play this game.", "PARENTAL CONTROL"};
} // namespace

const ParentalRefusalMessage& ParentalRefusalFor(uint8_t language)
{
    for (const ParentalRefusalRow& row : kRefusals)
    {
        if (row.m_language == language)
        {
            return row.m_message;
        }
    }
    // A language without a row gets the English text, so a message is always found. The returned
    // reference is to constant data that lasts for the whole run.
    return kEnglishRefusal;
}

bool PassesParentalCheck(HostProcess& process, WindowSystem& windows)
{
    std::vector<std::u16string> arguments;
    if (!process.GetArguments(arguments) || arguments.empty())
    {
        // With no arguments there is no path to ask about, so the check passes; leaving here also
        // keeps front() off an empty list.
        return true;
    }
    // The program path exactly as it was started names the game to the parental controls.
    if (process.VerifyParentalAccess(arguments.front()) != EParentalAccess_Refused)
    {
        // Only an explicit refusal stops the game; any other answer lets it start.
        return true;
    }
    const ParentalRefusalMessage& message = ParentalRefusalFor(process.GetUserInterfaceLanguage());
    // The box has no owner window, as GameMain runs this check before it creates the main one.
    windows.ShowMessageBox(nullptr, message.m_text, message.m_caption, EMessageBoxIcon_Error);
    return false;
}
