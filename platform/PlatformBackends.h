#pragma once

#include <memory>

class HostClock;
class HostFileSystem;

/// Which implementation serves a platform interface.
enum EPlatformBackend
{
    EPlatformBackend_Real,   ///< the host's own services (POSIX, SDL, OpenGL ...)
    EPlatformBackend_Null,   ///< headless stand-ins for tests: manual clock, recording devices
};

/// The backend chosen for each platform interface. Made once at start.
struct PlatformChoice
{
    EPlatformBackend m_clock = EPlatformBackend_Real;
    EPlatformBackend m_fileSystem = EPlatformBackend_Real;   ///< real: POSIX files; null: files in memory

    /// Every interface on the same backend.
    static PlatformChoice All(EPlatformBackend backend);
    /// "TAMSOL_PLATFORM=null" in the environment selects the null backends, anything else the real ones.
    static PlatformChoice FromEnvironment();
};

/// The platform interfaces the rest of the game calls, created from a PlatformChoice.
class PlatformBackends
{
public:
    explicit PlatformBackends(const PlatformChoice& choice);
    ~PlatformBackends();
    PlatformBackends(const PlatformBackends&) = delete;
    PlatformBackends& operator=(const PlatformBackends&) = delete;

    const PlatformChoice& GetChoice() const { return m_choice; }
    HostClock& GetClock() { return *m_clock; }
    HostFileSystem& GetFileSystem() { return *m_fileSystem; }

private:
    PlatformChoice m_choice;
    std::unique_ptr<HostClock> m_clock;
    std::unique_ptr<HostFileSystem> m_fileSystem;
};

/// The one set of backends of this process, reached like a service. Null until InstallPlatform.
PlatformBackends* GetPlatform();
/// Makes the given backends the process's own (or clears them with null); returns the previous ones.
PlatformBackends* InstallPlatform(PlatformBackends* backends);
