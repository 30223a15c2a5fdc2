#pragma once

#include <memory>

class AudioSystem;
class ControllerSystem;
class GraphicsSystem;
class KeyboardMouseDevice;
class VideoSystem;
class WindowSystem;

// The backends over outside libraries (SDL2's windows and input, OpenGL graphics) are made
// through these functions only, so that their headers and flags stay inside their own folders.
// Each is defined by its backend's library: a program that calls one links platform_sdl or
// platform_gl (or platform_al).

/// Windows through SDL2's video subsystem.
std::unique_ptr<WindowSystem> MakeSdlWindowSystem();
/// Keyboard and mouse through SDL2's events.
std::unique_ptr<KeyboardMouseDevice> MakeSdlKeyboardMouseDevice();
/// Game controllers through SDL2's game-controller subsystem.
std::unique_ptr<ControllerSystem> MakeSdlControllerSystem();
/// Sound output through OpenAL Soft.
std::unique_ptr<AudioSystem> MakeAlAudioSystem();
/// OpenGL 3.3 graphics on SDL2's windows.
std::unique_ptr<GraphicsSystem> MakeGlGraphicsSystem();
/// Films through FFmpeg, reading through the installed platform's file system and clock.
std::unique_ptr<VideoSystem> MakeFfmpegVideoSystem();
