/*
 * Gives a test a private folder on disk and temporary environment variables, both undone by
 * destructors when the scope ends. Folder creation can fail without throwing, so callers check
 * IsMade() before using paths: with an empty m_path, the file methods would resolve names against
 * the working directory.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

/// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tamsol-files-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so pattern holds the real folder name
        // only after it succeeds.
        if (mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~TempFolder()
    {
        // The error_code overload reports a failed removal here instead of throwing out of the
        // destructor.
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    bool IsMade() const { return !m_path.empty(); }

    /// Writes a file below the folder (relative path with '/'), making its folders.
    std::string WriteFile(const std::string& relative, const std::string& bytes) const
    {
        const std::filesystem::path path = std::filesystem::path(m_path) / relative;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the bytes are flushed
        // before the path is returned; an existing file is replaced.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    std::string ReadFile(const std::string& relative) const
    {
        std::ifstream file(std::filesystem::path(m_path) / relative, std::ios::binary);
        // A file that cannot be opened reads as an empty string, just like an empty file.
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& relative) const
    {
        return std::filesystem::exists(std::filesystem::path(m_path) / relative);
    }

private:
    std::string m_path;
};

/// Sets an environment variable for one scope and puts the old value back.
class EnvironmentScope
{
public:
    EnvironmentScope(const char* name, const char* value) : m_name(name)
    {
        const char* old = std::getenv(name);
        // Kept apart from the text so that a variable set to "" is restored as empty, not unset.
        m_hadValue = old != nullptr;
        // Copied now because the setenv or unsetenv below may invalidate the pointer from getenv.
        if (m_hadValue)
            m_oldValue = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvironmentScope()
    {
        if (m_hadValue)
            setenv(m_name.c_str(), m_oldValue.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

private:
    std::string m_name;
    std::string m_oldValue;
    bool m_hadValue = false;
};
