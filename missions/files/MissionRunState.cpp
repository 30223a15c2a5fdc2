/*
 * Records how a mission is to end and reads length-prefixed pieces from bytes. SetEnd and
 * RequestFinish just store values and raise a flag that the mission's update acts on. The stream's
 * position never passes its size, so the cursor can detect short data by comparing lengths.
 */
#include "missions/files/MissionRunState.h"

void MissionRunState::Reset(int32_t missionId)
{
    *this = MissionRunState{};
    m_missionId = missionId;
}

void MissionRunState::SetEnd(int32_t result, const TextRef& message, float delay)
{
    m_result = result;
    m_message = message;
    m_countdown = delay;
    m_restart = result == EMissionResult_Restart;
    m_finishPending = true;
}

void MissionRunState::RequestFinish()
{
    m_restart = m_result == EMissionResult_Restart;
    m_finishPending = true;
}

bool ByteStream::Align(uint32_t n)
{
    if (n == 0)
        return true;
    if ((n & (n - 1)) != 0)
        return false;
    const uintptr_t address = reinterpret_cast<uintptr_t>(m_data) + m_position;
    // Address 1005 with n = 4 gives (4 - 1) % 4 = 3; the outer modulo turns an aligned address's 4
    // into 0.
    const uint64_t padding = (n - address % n) % n;
    Advance(padding);
    return true;
}

void ByteStream::Advance(uint64_t n)
{
    // Comparing before adding keeps a huge n from wrapping.
    m_position = n > m_size - m_position ? m_size : m_position + n;
}

uint32_t ByteStream::ReadWord()
{
    if (Remaining() < 4)
    {
        m_position = m_size;
        return 0;
    }
    const uint8_t* const at = Current();
    m_position += 4;
    return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}

void ByteStreamCursor::Read(ByteStream& stream)
{
    m_data = nullptr;
    m_length = 0;
    if (!stream.Align(2) || stream.Remaining() < 4)
    {
        stream.Advance(stream.Remaining());
        return;
    }
    const uint32_t header = stream.ReadWord();
    const uint32_t length = header & 0xFFFF;
    // Header 0x04000010 asks for 16 bytes at a multiple of 4.
    if (!stream.Align(header >> 24) || stream.Remaining() < length)
    {
        stream.Advance(stream.Remaining());
        return;
    }
    m_data = stream.Current();
    m_length = length;
    stream.Advance(length);
}
