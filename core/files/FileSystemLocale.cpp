/*
 * Swaps and hands out a single shared locale pointer, null until one is installed.
 */
#include "core/files/FileSystemLocale.h"

namespace
{
// Not owned: replace it before destroying the locale.
const FileSystemLocale* s_locale = nullptr;
}

const FileSystemLocale* InstallFileSystemLocale(const FileSystemLocale* locale)
{
    const FileSystemLocale* const previous = s_locale;
    s_locale = locale;
    return previous;
}

const FileSystemLocale* GetFileSystemLocale()
{
    return s_locale;
}
