#pragma once

#include "platform/host/HostProcess.h"

#include <string>
#include <utility>
#include <vector>

/// A HostProcess whose answers the test sets: the arguments, the language, what the
/// single-instance lock and the parental check say. It remembers what it was asked.
class NullHostProcess final : public HostProcess
{
public:
    NullHostProcess();

    void SetArguments(std::vector<std::u16string> arguments) { m_arguments = std::move(arguments); }
    void SetUserInterfaceLanguage(uint8_t language) { m_language = language; }
    /// The answer of the next AcquireSingleInstance calls.
    void SetSingleInstanceResult(ESingleInstanceResult result) { m_singleInstanceResult = result; }
    void SetParentalAccess(EParentalAccess access) { m_parentalAccess = access; }
    void SetMediaCenter(bool mediaCenter) { m_mediaCenter = mediaCenter; }

    /// Whether the lock is held now: acquired with the answer First and not released since.
    bool IsHoldingInstance() const { return m_holdingInstance; }
    /// The name of the last AcquireSingleInstance call.
    const std::string& GetLockName() const { return m_lockName; }
    /// The path of the last VerifyParentalAccess call, and how many calls were made.
    const std::u16string& GetCheckedGamePath() const { return m_checkedGamePath; }
    int GetParentalCheckCount() const { return m_parentalCheckCount; }
    int GetMediaCenterLaunchCount() const { return m_mediaCenterLaunches; }

    bool GetArguments(std::vector<std::u16string>& out) override;
    uint8_t GetUserInterfaceLanguage() override { return m_language; }
    ESingleInstanceResult AcquireSingleInstance(std::string_view name) override;
    void ReleaseSingleInstance() override { m_holdingInstance = false; }
    EParentalAccess VerifyParentalAccess(std::u16string_view gamePath) override;
    bool IsMediaCenter() override { return m_mediaCenter; }
    bool LaunchMediaCenterShell() override;

private:
    std::vector<std::u16string> m_arguments;
    uint8_t m_language = EUserLanguage_English;
    ESingleInstanceResult m_singleInstanceResult = ESingleInstanceResult_First;
    EParentalAccess m_parentalAccess = EParentalAccess_Allowed;
    bool m_mediaCenter = false;
    bool m_holdingInstance = false;
    std::string m_lockName;
    std::u16string m_checkedGamePath;
    int m_parentalCheckCount = 0;
    int m_mediaCenterLaunches = 0;
};
