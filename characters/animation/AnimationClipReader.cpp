/*
 * Steps through clips packed back to back in one entry. Begin places the cursor after the set
 * header, and Next measures each clip with CheckedClipSize before answering it, then moves on by
 * that size. Since a clip's start is known only from the size of the one before, the first that
 * does not fit ends the reading for good.
 */
#include "characters/animation/AnimationClipReader.h"

#include "characters/animation/AnimationFormat.h"

using namespace AnimationFormat;

void AnimationClipReader::Begin(const uint8_t* data, uint32_t size)
{
    m_data = data;
    // Null data counts as size 0, so the header test below covers it.
    m_size = data != nullptr ? size : 0;
    m_read = 0;
    m_stopped = false;
    m_next = kSetHeaderSize;
    if (m_size < kSetHeaderSize)
    {
        m_count = 0;
        m_setId = -1;
        return;
    }
    m_setId = Read<int16_t>(data + kSetIdOffset);
    m_count = Read<uint32_t>(data + kSetCountOffset);
}

uint32_t AnimationClipReader::CheckedClipSize(const uint8_t* data, uint32_t available)
{
    if (available < kClipHeaderSize)
        return 0;
    const uint32_t events = Read<uint16_t>(data + kClipEventCountOffset);
    const uint32_t tracks = Read<uint16_t>(data + kClipTrackCountOffset);
    // Summed in 64 bits so that large counts compare as too big instead of wrapping.
    uint64_t size = kClipHeaderSize + uint64_t(kEventSize) * events;
    for (uint32_t i = 0; i < tracks; ++i)
    {
        // The track's two counts take 4 bytes, which must lie inside before they are read.
        if (size + 4 > available)
            return 0;
        const uint8_t* const track = data + size;
        size += TrackSize(Read<uint16_t>(track), Read<uint16_t>(track + 2));
    }
    return size <= available ? uint32_t(size) : 0;
}

AnimationClip AnimationClipReader::Next()
{
    if (m_read >= m_count || m_stopped)
        return {};
    // The first test keeps the subtraction from wrapping below 0.
    const uint32_t size = m_next < m_size ? CheckedClipSize(m_data + m_next, m_size - m_next) : 0;
    if (size == 0)
    {
        m_stopped = true;
        return {};
    }
    const AnimationClip clip(m_data + m_next, size);
    m_next += size;
    ++m_read;
    return clip;
}
