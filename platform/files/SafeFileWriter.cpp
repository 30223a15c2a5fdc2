/*
 * Writes a file's new content beside the old one and swaps it in at the end. Begin resolves the
 * path and opens the temporary file, Write appends to it, and Commit renames it; failures and
 * destruction go through Abandon. A non-empty m_temporaryPath means there is a temporary file to
 * delete.
 */
#include "platform/files/SafeFileWriter.h"

#include "platform/files/HostFileSystem.h"

SafeFileWriter::SafeFileWriter(HostFileSystem& fileSystem) : m_fileSystem(fileSystem)
{
}

SafeFileWriter::~SafeFileWriter()
{
    Abandon();
}

bool SafeFileWriter::Begin(std::string_view path)
{
    Abandon();
    if (!m_fileSystem.ToHostPath(path, m_hostPath))
        return false;
    m_temporaryPath = m_hostPath + kTemporarySuffix;
    // A temporary file left by an earlier crash is reused and emptied.
    m_file = m_fileSystem.OpenFile(m_temporaryPath, EOpenMode_WriteOpenAlways);
    if (m_file == nullptr)
    {
        // Nothing was opened, so a later Abandon must find no path to delete.
        m_temporaryPath.clear();
        m_hostPath.clear();
        return false;
    }
    if (!m_file->SetEndOfFile())
    {
        Abandon();
        return false;
    }
    m_failed = false;
    return true;
}

bool SafeFileWriter::Write(const void* data, uint32_t length)
{
    if (m_file == nullptr || m_failed)
        return false;
    uint32_t written = 0;
    if (!m_file->Write(data, length, written) || written != length)
        m_failed = true;
    return !m_failed;
}

bool SafeFileWriter::Commit()
{
    if (m_file == nullptr)
        return false;
    // A failed write skips the flush, but the file is closed either way, before the rename.
    const bool written = !m_failed && m_file->Flush();
    const bool closed = m_file->Close();
    m_file.reset();
    if (!written || !closed || !m_fileSystem.RenameFile(m_temporaryPath, m_hostPath))
    {
        Abandon();
        return false;
    }
    m_temporaryPath.clear();
    m_hostPath.clear();
    return true;
}

void SafeFileWriter::Abandon()
{
    if (m_file != nullptr)
    {
        m_file->Close();
        m_file.reset();
    }
    if (!m_temporaryPath.empty())
        m_fileSystem.DeleteFile(m_temporaryPath);
    m_temporaryPath.clear();
    m_hostPath.clear();
    m_failed = false;
}
