#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// What AcquireSingleInstance found.
enum ESingleInstanceResult
{
    ESingleInstanceResult_First,           ///< this process now holds the instance lock
    ESingleInstanceResult_AlreadyRunning,  ///< another process of the same user holds it
    ESingleInstanceResult_Failed,          ///< the lock could not be made; nothing is held
};

/// What the host's parental controls say about starting the game.
enum EParentalAccess
{
    EParentalAccess_Allowed,
    EParentalAccess_Refused,
    EParentalAccess_Unavailable,   ///< no parental controls could be asked: the check is skipped
};

/// Primary language numbers of the user's interface language (the low byte of a Windows
/// language id, which is how the start-up messages choose their language).
enum EUserLanguage : uint8_t
{
    EUserLanguage_Chinese = 0x04,
    EUserLanguage_German = 0x07,
    EUserLanguage_English = 0x09,
    EUserLanguage_Spanish = 0x0A,
    EUserLanguage_French = 0x0C,
    EUserLanguage_Italian = 0x10,
    EUserLanguage_Japanese = 0x11,
    EUserLanguage_Korean = 0x12,
    EUserLanguage_Portuguese = 0x16,
};

/// The running process as the host sees it: its command line, the user's interface language,
/// the one-copy-per-user lock, the parental-control check and the media-centre shell.
class HostProcess
{
public:
    virtual ~HostProcess() = default;

    /// The process's own command line split into arguments, as UTF-16; the first is the program
    /// path as it was started. False (list empty) when the command line cannot be read.
    virtual bool GetArguments(std::vector<std::u16string>& out) = 0;
    /// The primary language byte of the user's interface language (EUserLanguage numbering;
    /// English when nothing is known).
    virtual uint8_t GetUserInterfaceLanguage() = 0;

    /// Takes the named lock that keeps one copy of the game per user. The lock is held until
    /// ReleaseSingleInstance or the end of the process.
    virtual ESingleInstanceResult AcquireSingleInstance(std::string_view name) = 0;
    /// Gives the lock up; nothing happens when it is not held.
    virtual void ReleaseSingleInstance() = 0;

    /// Asks the parental controls whether the game at the path may be played.
    virtual EParentalAccess VerifyParentalAccess(std::u16string_view gamePath) = 0;

    /// Whether the game was started from a media-centre shell that it should return to.
    virtual bool IsMediaCenter() = 0;
    /// Starts the media-centre shell again; false when there is none.
    virtual bool LaunchMediaCenterShell() = 0;
};
