#pragma once

// A fuzz target's seeds that the builder makes: with the write variable set to a corpus folder a
// seed is (re)written there; otherwise the committed seed must equal the builder's bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

/// The corpus folder of a fuzz target: the write variable's folder when it is set, else the
/// committed corpus beside the data sources.
inline std::filesystem::path SeedCorpusFolder(const char* writeVariable, const char* corpusName)
{
    const char* const folder = std::getenv(writeVariable);
    return folder != nullptr ? std::filesystem::path(folder)
                             : std::filesystem::path(TAMSOL_DATA_SRC_DIR) / ".." / "fuzz" / "corpus" / corpusName;
}

/// Writes the seed (with the write variable set) or checks the committed one against `bytes`.
inline void WriteOrCheckSeed(const char* writeVariable, const char* corpusName, const std::string& name,
                             const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path corpus = SeedCorpusFolder(writeVariable, corpusName);
    const std::filesystem::path path = corpus / name;
    if (std::getenv(writeVariable) != nullptr)
    {
        std::filesystem::create_directories(corpus);
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ASSERT_TRUE(file.good()) << path;
        return;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << "no seed " << path << "; write the seeds with " << writeVariable;
    const std::vector<uint8_t> committed((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(committed == bytes) << path << " differs from the builder's output";
}

/// A libFuzzer dictionary line: the bytes quoted, '"', '\' and bytes outside printable ASCII as \xNN.
inline std::string FuzzDictionaryLine(const std::string& bytes)
{
    std::string line = "\"";
    for (const char c : bytes)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\')
        {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
            line += escaped;
        }
        else
            line += c;
    }
    return line + "\"\n";
}
