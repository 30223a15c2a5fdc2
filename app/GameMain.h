#pragma once

/// The window class of the game window, its title and its size when made (pixels).
inline constexpr const char* kMainWindowClassName = "GorbinMainWnd";
inline constexpr const char* kMainWindowTitle = "Tamsol: Pelorand";
inline constexpr int kMainWindowWidth = 640;
inline constexpr int kMainWindowHeight = 480;
/// The program's icon.
inline constexpr int kMainIconId = 101;
/// The lock that keeps one copy of the game per user.
inline constexpr const char* kSingleInstanceName = "Global\\Tamsol";

/// The whole run of the game on the installed platform backends: the one-copy lock, the parental
/// check, the game window, the platform, window and application services, the frame loop, and
/// shut-down in the reverse order. A second copy, a parental refusal and every start-up failure
/// end quietly (the refusal with its message). With TAMSOL_SCREENSHOT set, the last presented
/// frame is written to that PNG file before the window goes. Always answers 0, the program's exit
/// code.
int GameMain();
