#pragma once

#include "platform/host/HostProcess.h"

#include <string>
#include <string_view>

/// HostProcess over POSIX: the command line from /proc/self/cmdline, the language from the
/// locale variables, and the single-instance lock as an advisory flock on a per-user file.
/// There are no parental controls to ask and no media-centre shell.
class PosixHostProcess final : public HostProcess
{
public:
    /// Lock files go to $XDG_RUNTIME_DIR, else to the system's /tmp with the user id in the name.
    PosixHostProcess();
    /// Lock files go to the given folder (tests use their own, so that runs never meet).
    explicit PosixHostProcess(std::string lockFolder);
    ~PosixHostProcess() override;
    PosixHostProcess(const PosixHostProcess&) = delete;
    PosixHostProcess& operator=(const PosixHostProcess&) = delete;

    /// The lock file of a lock name: "<folder>/<name>.lock" in a private folder (the runtime
    /// folder or one given), "/tmp/<name in lower case>-<uid>.lock" otherwise. A name's scope
    /// prefix ("Global\") is dropped and every character other than a letter, digit, '-' or '_'
    /// becomes '_', so a name can never leave the folder.
    std::string LockPathFor(std::string_view name) const;

    /// UTF-8 to UTF-16; a byte that does not start a well-formed sequence becomes U+FFFD.
    static std::u16string DecodeUtf8(std::string_view text);
    /// The language byte of a locale value such as "fr_FR.UTF-8"; English for "C", "POSIX",
    /// empty or unknown values.
    static uint8_t LanguageFromLocale(std::string_view locale);

    bool GetArguments(std::vector<std::u16string>& out) override;
    uint8_t GetUserInterfaceLanguage() override;
    ESingleInstanceResult AcquireSingleInstance(std::string_view name) override;
    void ReleaseSingleInstance() override;
    EParentalAccess VerifyParentalAccess(std::u16string_view gamePath) override;
    bool IsMediaCenter() override { return false; }
    bool LaunchMediaCenterShell() override { return false; }

private:
    std::string m_lockFolder;    ///< empty: the shared /tmp with the user id in the file name
    int m_lockDescriptor = -1;   ///< open and locked while the instance lock is held
};
