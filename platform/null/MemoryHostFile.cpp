/*
 * Reads or writes a shared in-memory node through a handle with its own position. Access to the
 * node's bytes and times takes the file system's mutex, but the position and the node pointer are
 * the handle's own and have no lock. Once the handle is closed, its operations fail and its size
 * reads as zero.
 */
#include "platform/null/MemoryHostFile.h"

#include "platform/null/MemoryHostFileSystem.h"

#include <algorithm>
#include <cstring>

MemoryHostFile::MemoryHostFile(MemoryHostFileSystem& fileSystem, std::shared_ptr<MemoryFileNode> node, bool writable)
    : m_fileSystem(fileSystem), m_node(std::move(node)), m_writable(writable)
{
}

bool MemoryHostFile::Read(void* destination, uint32_t length, uint32_t& transferred)
{
    transferred = 0;
    // A handle works in one direction only: one opened for writing cannot read.
    if (m_node == nullptr || m_writable || (destination == nullptr && length > 0))
        return false;
    std::lock_guard<std::mutex> hold(m_fileSystem.m_mutex);
    const uint64_t size = m_node->m_bytes.size();
    // At or past the end the read still succeeds, with zero bytes transferred; callers detect the
    // end by the count.
    if (m_position < size)
    {
        transferred = static_cast<uint32_t>(std::min<uint64_t>(length, size - m_position));
        std::memcpy(destination, m_node->m_bytes.data() + m_position, transferred);
        m_position += transferred;
    }
    return true;
}

bool MemoryHostFile::Write(const void* source, uint32_t length, uint32_t& transferred)
{
    transferred = 0;
    if (m_node == nullptr || !m_writable || (source == nullptr && length > 0))
        return false;
    std::lock_guard<std::mutex> hold(m_fileSystem.m_mutex);
    transferred = m_fileSystem.TakeWriteAllowance(length);
    std::vector<uint8_t>& bytes = m_node->m_bytes;
    if (transferred > 0)
    {
        // A position past the end is allowed, and resize fills the gap with zeros.
        if (bytes.size() < m_position + transferred)
            bytes.resize(m_position + transferred);
        std::memcpy(bytes.data() + m_position, source, transferred);
        m_position += transferred;
        m_node->m_lastWriteSeconds = m_fileSystem.m_nowSeconds;
    }
    // A short write fails but keeps what fitted: with 3 bytes of allowance and 5 asked, 3 are
    // stored, the position moves by 3 and the answer is false.
    return transferred == length;
}

bool MemoryHostFile::SetPosition(uint64_t offset)
{
    if (m_node == nullptr)
        return false;
    m_position = offset;
    return true;
}

uint64_t MemoryHostFile::GetSize() const
{
    if (m_node == nullptr)
        return 0;
    std::lock_guard<std::mutex> hold(m_fileSystem.m_mutex);
    return m_node->m_bytes.size();
}

bool MemoryHostFile::SetEndOfFile()
{
    if (m_node == nullptr || !m_writable)
        return false;
    std::lock_guard<std::mutex> hold(m_fileSystem.m_mutex);
    // Cuts the file at the current position, or extends it with zeros when the position lies past
    // the end.
    m_node->m_bytes.resize(m_position);
    m_node->m_lastWriteSeconds = m_fileSystem.m_nowSeconds;
    return true;
}

bool MemoryHostFile::GetTimes(HostFileTimes& out) const
{
    if (m_node == nullptr)
        return false;
    std::lock_guard<std::mutex> hold(m_fileSystem.m_mutex);
    out = m_fileSystem.TimesOf(*m_node);
    return true;
}

bool MemoryHostFile::Close()
{
    if (m_node == nullptr)
        return false;
    m_node.reset();
    return true;
}
