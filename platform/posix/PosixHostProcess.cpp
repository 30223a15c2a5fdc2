#include "platform/posix/PosixHostProcess.h"
#include "platform/host/TextEncoding.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace
{
constexpr std::string_view kScopePrefix = "Global\\";
constexpr std::string_view kSharedLockFolder = "/tmp";
constexpr mode_t kLockFileMode = 0600;   ///< the user's own file

/// The locale variables that name the language of messages, strongest first.
constexpr const char* kLocaleVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

struct LocaleLanguage
{
    std::string_view m_code;   ///< ISO 639-1, as locale names start
    uint8_t m_language;
};

constexpr LocaleLanguage kLocaleLanguages[] = {
    {"de", EUserLanguage_German},  {"en", EUserLanguage_English},  {"es", EUserLanguage_Spanish},
    {"fr", EUserLanguage_French},  {"it", EUserLanguage_Italian},  {"ja", EUserLanguage_Japanese},
    {"ko", EUserLanguage_Korean},  {"pt", EUserLanguage_Portuguese}, {"zh", EUserLanguage_Chinese},
};

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string FolderFromEnvironment()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
    {
        return runtime;
    }
    return {};
}
} // namespace

PosixHostProcess::PosixHostProcess() : m_lockFolder(FolderFromEnvironment())
{
}

PosixHostProcess::PosixHostProcess(std::string lockFolder) : m_lockFolder(std::move(lockFolder))
{
}

PosixHostProcess::~PosixHostProcess()
{
    ReleaseSingleInstance();
}

std::string PosixHostProcess::LockPathFor(std::string_view name) const
{
    if (name.substr(0, kScopePrefix.size()) == kScopePrefix)
    {
        name.remove_prefix(kScopePrefix.size());
    }
    std::string safeName;
    for (const char c : name)
    {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_';
        safeName.push_back(keep ? c : '_');
    }
    if (!m_lockFolder.empty())
    {
        return m_lockFolder + "/" + safeName + ".lock";
    }
    // The shared folder holds every user's files: the user id keeps the lock per user.
    for (char& c : safeName)
    {
        c = AsciiLower(c);
    }
    return std::string(kSharedLockFolder) + "/" + safeName + "-" + std::to_string(getuid()) + ".lock";
}

std::u16string PosixHostProcess::DecodeUtf8(std::string_view text)
{
    return Utf8ToUtf16(text);
}

uint8_t PosixHostProcess::LanguageFromLocale(std::string_view locale)
{
    // "ll", "ll_CC", "ll_CC.charset@modifier": the language is the part before '_', '.' or '@'.
    const size_t end = locale.find_first_of("_.@");
    const std::string_view code = locale.substr(0, end);
    for (const LocaleLanguage& entry : kLocaleLanguages)
    {
        if (code.size() == entry.m_code.size() && AsciiLower(code[0]) == entry.m_code[0] &&
            AsciiLower(code[1]) == entry.m_code[1])
        {
            return entry.m_language;
        }
    }
    return EUserLanguage_English;
}

bool PosixHostProcess::GetArguments(std::vector<std::u16string>& out)
{
    out.clear();
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    if (!file)
    {
        return false;
    }
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Arguments are separated, and the last one ended, by a NUL byte.
    size_t start = 0;
    while (start < bytes.size())
    {
        size_t end = bytes.find('\0', start);
        if (end == std::string::npos)
        {
            end = bytes.size();
        }
        out.push_back(DecodeUtf8(std::string_view(bytes).substr(start, end - start)));
        start = end + 1;
    }
    return !out.empty();
}

uint8_t PosixHostProcess::GetUserInterfaceLanguage()
{
    for (const char* variable : kLocaleVariables)
    {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0')
        {
            return LanguageFromLocale(value);
        }
    }
    return EUserLanguage_English;
}

ESingleInstanceResult PosixHostProcess::AcquireSingleInstance(std::string_view name)
{
    if (m_lockDescriptor >= 0)
    {
        return ESingleInstanceResult_First;
    }
    const std::string path = LockPathFor(name);
    // No following of links: in the shared /tmp a planted link must not make us open another file.
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLockFileMode);
    if (descriptor < 0)
    {
        return ESingleInstanceResult_Failed;
    }
    int result = 0;
    do
    {
        result = flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
    {
        const bool heldElsewhere = errno == EWOULDBLOCK;
        close(descriptor);
        return heldElsewhere ? ESingleInstanceResult_AlreadyRunning : ESingleInstanceResult_Failed;
    }
    m_lockDescriptor = descriptor;
    return ESingleInstanceResult_First;
}

void PosixHostProcess::ReleaseSingleInstance()
{
    if (m_lockDescriptor < 0)
    {
        return;
    }
    // The file stays: removing it would let a third copy lock a new file while a second still
    // holds the old one.
    close(m_lockDescriptor);
    m_lockDescriptor = -1;
}

EParentalAccess PosixHostProcess::VerifyParentalAccess(std::u16string_view /*gamePath*/)
{
    // The host has no per-game parental controls to consult.
    return EParentalAccess_Allowed;
}
