#pragma once

#include <filesystem>
#include <string>

/// Writes the demo data tree into outDir, reading its sources from sourceDir.
/// Answers false with a one-line reason in error on failure.
bool WriteDemoData(const std::filesystem::path& sourceDir, const std::filesystem::path& outDir, std::string& error);
