#pragma once

#include <string>

/// The environment variable that asks for a screenshot when the game ends: a PNG file name.
inline constexpr const char* kScreenshotVariable = "TAMSOL_SCREENSHOT";

/// Writes the picture the graphics device presented last to `path` as a PNG image. When there is
/// no device, nothing was presented yet or the file cannot be written, prints one line saying so
/// on stderr and answers false.
[[nodiscard]] bool WriteScreenshot(const std::string& path);

/// WriteScreenshot to the file TAMSOL_SCREENSHOT names; true without doing anything when the
/// variable is unset or empty.
bool WriteRequestedScreenshot();
