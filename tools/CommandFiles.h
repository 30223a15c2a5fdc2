#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// Reads a regular file whole; false with a short reason when it is missing, not a regular file,
/// larger than maxBytes or unreadable.
bool ReadWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes, std::string& error);

/// Writes the bytes as the whole file; false when the file cannot be written.
bool WriteWholeFile(const std::string& path, const uint8_t* bytes, size_t size);
