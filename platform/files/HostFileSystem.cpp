/*
 * Turns game paths into absolute host paths, with the name comparisons and path splitting that go
 * with them. ToHostPath picks a starting folder from the form of the path, then walks its
 * components, replacing each with the spelling FindEntryName reports for as long as entries are
 * found. Case is folded for ASCII letters only.
 */
#include "platform/files/HostFileSystem.h"

namespace
{
bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

char FoldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

void AppendComponent(std::string& path, std::string_view component)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    path += component;
}
}

bool EqualsIgnoringCase(std::string_view left, std::string_view right)
{
    if (left.size() != right.size())
        return false;
    for (size_t i = 0; i < left.size(); ++i)
    {
        if (FoldCase(left[i]) != FoldCase(right[i]))
            return false;
    }
    return true;
}

std::string FoldNameCase(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        c = FoldCase(c);
    return folded;
}

bool NameHasExtension(std::string_view name, std::string_view extension)
{
    if (extension.empty())
        return true;
    // The extension comes without its dot: for "a.txt" and "txt" the dot is expected at index 5 -
    // 3 - 1 = 1.
    return name.size() > extension.size() && name[name.size() - extension.size() - 1] == '.' &&
           EqualsIgnoringCase(name.substr(name.size() - extension.size()), extension);
}

std::vector<std::string> HostFolderChain(const std::string& hostPath)
{
    std::vector<std::string> chain;
    size_t end = 0;
    while (end < hostPath.size())
    {
        // Starting at end + 1 skips the leading slash and later the one just found: "/a/b" gives
        // "/a", then "/a/b".
        end = hostPath.find('/', end + 1);
        if (end == std::string::npos)
            end = hostPath.size();
        chain.push_back(hostPath.substr(0, end));
    }
    return chain;
}

std::string HostParentFolder(const std::string& hostPath)
{
    const size_t slash = hostPath.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    // Cutting at 0 would leave an empty string, so the parent of "/a" is named as the root.
    if (slash == 0)
        return "/";
    return hostPath.substr(0, slash);
}

bool HostFileSystem::IsDrivePath(std::string_view gamePath)
{
    if (gamePath.size() < 2 || gamePath[1] != ':')
        return false;
    const char letter = FoldCase(gamePath[0]);
    return letter >= 'a' && letter <= 'z';
}

bool HostFileSystem::ToHostPath(std::string_view gamePath, std::string& hostPath)
{
    hostPath.clear();
    if (gamePath.empty() || gamePath.find('\0') != std::string_view::npos)
        return false;

    std::string_view rest = gamePath;
    std::string path;
    if (IsDrivePath(gamePath))
    {
        // The letter itself is dropped: all drives share one folder, and "C:x" starts there just
        // as "C:\x" does.
        path = GetDriveFolder();
        rest.remove_prefix(2);
    }
    else if (IsSeparator(gamePath.front()))
    {
        path = "/";
    }
    else if (!GetCurrentFolder(path))
    {
        return false;
    }
    if (path.empty() || path.front() != '/')
        return false;

    bool matching = true;   // false once a component has no entry: the rest is kept as written
    while (!rest.empty())
    {
        size_t end = 0;
        while (end < rest.size() && !IsSeparator(rest[end]))
            ++end;
        const std::string_view component = rest.substr(0, end);
        rest.remove_prefix(end < rest.size() ? end + 1 : end);

        if (component.empty() || component == ".")
            continue;
        // A parent step is refused wherever it stands, as is a colon after the drive prefix;
        // hostPath stays empty.
        if (component == ".." || component.find(':') != std::string_view::npos)
            return false;

        std::string stored;
        if (matching && FindEntryName(path, component, stored))
        {
            AppendComponent(path, stored);
        }
        else
        {
            // Nothing can be found below a missing entry, so the lookups stop here. The path still
            // succeeds, which lets it name something that does not exist yet.
            matching = false;
            AppendComponent(path, component);
        }
    }
    hostPath = std::move(path);
    return true;
}
