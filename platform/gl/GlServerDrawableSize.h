#pragma once

/// The size the X server gives the window the current GLX context draws to, when the window is
/// an X11 window with that context current: SDL answers the size it last asked for, and a full
/// screen request that no window manager carries out leaves the window at its old size while SDL
/// reports the desktop's. False (sizes untouched) on other systems and contexts.
bool ReadServerDrawableSize(void* sdlWindow, int& width, int& height);
