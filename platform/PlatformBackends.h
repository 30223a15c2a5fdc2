#pragma once

#include <memory>

class ControllerSystem;
class GraphicsSystem;
class HostClock;
class HostFileSystem;
class HostProcess;
class KeyboardMouseDevice;
class WindowSystem;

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
    EPlatformBackend m_process = EPlatformBackend_Real;      ///< real: POSIX process; null: scripted answers
    EPlatformBackend m_windowSystem = EPlatformBackend_Real; ///< real: SDL windows; null: scripted messages
    EPlatformBackend m_graphics = EPlatformBackend_Real;     ///< real: OpenGL; null: the recording device
    EPlatformBackend m_input = EPlatformBackend_Real;        ///< real: SDL input; null: scripted devices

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
    HostProcess& GetProcess() { return *m_process; }
    WindowSystem& GetWindowSystem() { return *m_windowSystem; }
    GraphicsSystem& GetGraphics() { return *m_graphics; }
    KeyboardMouseDevice& GetKeyboardMouse() { return *m_keyboardMouse; }
    ControllerSystem& GetControllers() { return *m_controllers; }

private:
    PlatformChoice m_choice;
    std::unique_ptr<HostClock> m_clock;
    std::unique_ptr<HostFileSystem> m_fileSystem;
    std::unique_ptr<HostProcess> m_process;
    std::unique_ptr<WindowSystem> m_windowSystem;
    std::unique_ptr<GraphicsSystem> m_graphics;
    std::unique_ptr<KeyboardMouseDevice> m_keyboardMouse;
    std::unique_ptr<ControllerSystem> m_controllers;
};

/// The one set of backends of this process, reached like a service. Null until InstallPlatform.
PlatformBackends* GetPlatform();
/// Makes the given backends the process's own (or clears them with null); returns the previous ones.
PlatformBackends* InstallPlatform(PlatformBackends* backends);
