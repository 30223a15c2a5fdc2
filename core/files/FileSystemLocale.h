#pragma once

/// The folder names the file system puts into "TERR:", "LANG:" and "AUDIO:" paths: the
/// territory's folder ("EUROPE") and the folders of the text and audio languages ("FRENCH").
/// The platform service answers them and installs itself with InstallFileSystemLocale when it
/// is made; it is made before the file system, so the file system looks it up on every
/// resolution instead of keeping a copy of the names.
class FileSystemLocale
{
public:
    virtual ~FileSystemLocale() = default;

    /// Folder name of the territory; null or empty while unknown.
    virtual const char* TerritoryName() const = 0;
    /// Folder name of the text language, under the territory's "LOCALE" folder.
    virtual const char* TextLanguageName() const = 0;
    /// Folder name of the audio language, under the territory's "LOCALE" folder.
    virtual const char* AudioLanguageName() const = 0;
};

/// Makes `locale` the one every path resolution asks (null: none, and prefixed paths then
/// resolve only under the root); answers the previous one. Main thread.
const FileSystemLocale* InstallFileSystemLocale(const FileSystemLocale* locale);
/// The installed locale, or null.
const FileSystemLocale* GetFileSystemLocale();
