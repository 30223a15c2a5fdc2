/*
 * Turns game paths into resolved paths and keeps the queue of pending device reads. ResolvePath
 * picks a folder pattern by prefix and lets Compose build the text in the caller's buffer,
 * answering null when it cannot. Init must come first, since it stores the root that Compose puts
 * in front of all but "LIVE:" paths. Devices join the queue through QueueRequest, and ProcessQueue
 * steps the one at the front until it is done; one lock guards both.
 */
#include "core/files/FileSystem.h"

#include "core/files/FileSystemLocale.h"
#include "core/files/HostFileDevice.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
/// A path prefix and the folder pattern it stands for.
enum EPathPrefix
{
    EPathPrefix_None,
    EPathPrefix_Territory,   ///< "TERR:"
    EPathPrefix_Language,    ///< "LANG:"
    EPathPrefix_Audio,       ///< "AUDIO:"
    EPathPrefix_Live,        ///< "LIVE:"
};

struct PrefixName
{
    const char* m_text;
    EPathPrefix m_prefix;
};

// The texts must be upper case, because the comparison raises only the path's characters.
constexpr PrefixName kPrefixes[] = {
    {"TERR:", EPathPrefix_Territory},
    {"LANG:", EPathPrefix_Language},
    {"AUDIO:", EPathPrefix_Audio},
    {"LIVE:", EPathPrefix_Live},
};

char ToUpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/// Whether `path` starts with `prefix` (upper case) without regard to case.
bool StartsWithIgnoringCase(const char* path, const char* prefix)
{
    // A path shorter than the prefix stops at its own 0 byte, which matches no prefix character,
    // so nothing past its end is read.
    for (; *prefix != '\0'; ++path, ++prefix)
    {
        if (ToUpperAscii(*path) != *prefix)
            return false;
    }
    return true;
}

bool IsKnownName(const char* name)
{
    return name != nullptr && name[0] != '\0';
}
} // namespace

FileSystem::~FileSystem()
{
    Shutdown();
}

bool FileSystem::Init(const char* root)
{
    // Tested before anything changes, so a refused root leaves the earlier one in place. The
    // longest root accepted has kMaxRootChars - 1 characters.
    if (root == nullptr || std::strlen(root) >= kMaxRootChars)
        return false;
    std::strcpy(m_root, root);
    m_queueCount = 0;
    m_reading.store(false, std::memory_order_relaxed);
    m_initialised = true;
    return true;
}

void FileSystem::Shutdown()
{
    m_initialised = false;
}

uint32_t FileSystem::BlockSize() const
{
    return kBlockSize;
}

bool FileSystem::IsReading() const
{
    return m_reading.load(std::memory_order_relaxed);
}

const char* FileSystem::Compose(PathBuffer& out, bool upperCase, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(out, kMaxPathChars, format, arguments);
    va_end(arguments);
    // vsnprintf answers the length the whole text needed, so kMaxPathChars or more means it was
    // cut. A cut path could name a different file, so it is refused and the buffer emptied.
    if (length < 0 || static_cast<uint32_t>(length) >= kMaxPathChars)
    {
        out[0] = '\0';
        return nullptr;
    }
    if (upperCase)
    {
        for (char* c = out; *c != '\0'; ++c)
            *c = ToUpperAscii(*c);
    }
    return out;
}

const char* FileSystem::ResolvePath(const char* path, PathBuffer& out) const
{
    out[0] = '\0';
    if (path == nullptr)
        return nullptr;

    EPathPrefix prefix = EPathPrefix_None;
    const char* rest = path;
    for (const PrefixName& name : kPrefixes)
    {
        if (StartsWithIgnoringCase(path, name.m_text))
        {
            prefix = name.m_prefix;
            rest = path + std::strlen(name.m_text);
            break;
        }
    }

    // No separator is added, so the root must end in its own: root "D:\" and path "a\b.txt" give
    // "D:\A\B.TXT".
    if (prefix == EPathPrefix_None)
        return Compose(out, true, "%s%s", m_root, path);
    // Passed on whole, with its prefix and letter case kept and no root in front.
    if (prefix == EPathPrefix_Live)
        return Compose(out, false, "%s", path);

    const FileSystemLocale* const locale = GetFileSystemLocale();
    const char* const territory = locale != nullptr ? locale->TerritoryName() : nullptr;
    if (!IsKnownName(territory))
        return nullptr;
    if (prefix == EPathPrefix_Territory)
        return Compose(out, true, "%sTERRITORY\\%s\\%s", m_root, territory, rest);

    // `locale` cannot be null here: a null one yields no territory name and has already returned.
    const char* const language =
        prefix == EPathPrefix_Language ? locale->TextLanguageName() : locale->AudioLanguageName();
    if (!IsKnownName(language))
        return nullptr;
    // With territory "EU" and language "EN", "LANG:x.txt" becomes the root followed by
    // "TERRITORY\EU\LOCALE\EN\X.TXT".
    return Compose(out, true, "%sTERRITORY\\%s\\LOCALE\\%s\\%s", m_root, territory, language, rest);
}

const char* FileSystem::ResolveUnderRoot(const char* path, PathBuffer& out) const
{
    out[0] = '\0';
    if (path == nullptr)
        return nullptr;
    return Compose(out, true, "%s%s", m_root, path);
}

bool FileSystem::QueueRequest(HostFileDevice* device)
{
    m_lock.Enter();
    const bool queued = m_queueCount < kMaxQueuedReads;
    if (queued)
        m_queue[m_queueCount++] = device;
    m_lock.Leave();
    return queued;
}

void FileSystem::ProcessQueue()
{
    // The same thread enters again when a listener calls back into this method, so the lock must
    // be recursive.
    m_lock.Enter();
    // A listener of "filesys_error" runs inside the step that posted it, on this thread and
    // under this lock; stepping the same read again from there would post the same failure
    // again, without end.
    if (!m_processing)
    {
        m_processing = true;
        // Only the front read is stepped, so reads finish in the order they were queued. A step
        // that answers false ends the pass and leaves that read in front for the next call.
        while (m_queueCount > 0 && m_queue[0]->StepRead())
        {
            // Counted down first, so the move covers just the entries behind the front: with 3
            // queued, 2 move.
            --m_queueCount;
            std::memmove(m_queue, m_queue + 1, m_queueCount * sizeof(m_queue[0]));
        }
        m_processing = false;
    }
    m_lock.Leave();
}

uint32_t FileSystem::QueuedCount()
{
    m_lock.Enter();
    const uint32_t count = m_queueCount;
    m_lock.Leave();
    return count;
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<FileSystem>, EService_FileSystem);
}};
