#pragma once

#include <memory>

class AudioSystem;
class ControllerSystem;
class GraphicsSystem;
class HostClock;
class HostFileSystem;
class HostProcess;
class KeyboardMouseDevice;
class VideoSystem;
class WindowSystem;

/// Which kind of implementation serves a platform interface.
enum EPlatformBackend
{
    EPlatformBackend_Real, ///< the host's own services (POSIX, SDL, OpenGL ...)
    EPlatformBackend_Null, ///< headless stand-ins for tests: manual clock, recording devices
};

/// One backend object for each platform interface the rest of the game calls. The backend
/// libraries make them (null/, posix/, sdl/, gl/); choice/ picks them from a PlatformChoice.
struct PlatformParts
{
    PlatformParts();
    ~PlatformParts();
    PlatformParts(PlatformParts&&) noexcept;
    PlatformParts& operator=(PlatformParts&&) noexcept;

    std::unique_ptr<HostClock> m_clock;
    std::unique_ptr<HostFileSystem> m_fileSystem;
    std::unique_ptr<HostProcess> m_process;
    std::unique_ptr<WindowSystem> m_windowSystem;
    std::unique_ptr<GraphicsSystem> m_graphics;
    std::unique_ptr<KeyboardMouseDevice> m_keyboardMouse;
    std::unique_ptr<ControllerSystem> m_controllers;
    std::unique_ptr<AudioSystem> m_audio;
    /// Last, so that it goes first: films read through the file system and time by the clock.
    std::unique_ptr<VideoSystem> m_video;
};

/// The platform interfaces the rest of the game calls, owned for the life of the process (or
/// of a test). Made once at start from parts with every interface filled in.
class PlatformBackends
{
public:
    explicit PlatformBackends(PlatformParts parts);
    ~PlatformBackends();
    PlatformBackends(const PlatformBackends&) = delete;
    PlatformBackends& operator=(const PlatformBackends&) = delete;

    HostClock& GetClock() { return *m_parts.m_clock; }
    HostFileSystem& GetFileSystem() { return *m_parts.m_fileSystem; }
    HostProcess& GetProcess() { return *m_parts.m_process; }
    WindowSystem& GetWindowSystem() { return *m_parts.m_windowSystem; }
    GraphicsSystem& GetGraphics() { return *m_parts.m_graphics; }
    KeyboardMouseDevice& GetKeyboardMouse() { return *m_parts.m_keyboardMouse; }
    ControllerSystem& GetControllers() { return *m_parts.m_controllers; }
    AudioSystem& GetAudio() { return *m_parts.m_audio; }
    /// Parts made before the audio interface existed may leave it empty: the game then plays device-less.
    bool HasAudio() const { return m_parts.m_audio != nullptr; }
    /// Null when the parts were made without one: films then do not open.
    VideoSystem* GetVideo() { return m_parts.m_video.get(); }

private:
    PlatformParts m_parts;
};

/// The one set of backends of this process, reached like a service. Null until InstallPlatform.
PlatformBackends* GetPlatform();
/// Makes the given backends the process's own (or clears them with null); returns the previous ones.
PlatformBackends* InstallPlatform(PlatformBackends* backends);
