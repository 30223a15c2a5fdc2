#pragma once

// How a running mission ends: its result, the end-of-mission message and the countdown to it.
#include "core/text/TextRef.h"

#include <cstdint>

enum EMissionResult : int32_t
{
    EMissionResult_None = 0,
    EMissionResult_Restart = 1,
    EMissionResult_Completed = 2,
    EMissionResult_Cancelled = 3,
};

class MissionRunState
{
public:
    static constexpr int32_t kObjectType = 296;

    /// Clears everything and stores the mission id.
    void Reset(int32_t missionId);
    /// Stores the result, the message and the delay; restart = (result 1); the finish is pending.
    void SetEnd(int32_t result, const TextRef& message, float delay);
    /// Recomputes restart from the stored result and marks the finish pending.
    void RequestFinish();
    void SetResult(int32_t result) { m_result = result; }

    bool IsRestarting() const { return m_result == EMissionResult_Restart; }
    bool IsCompleted() const { return m_result == EMissionResult_Completed; }

    float m_countdown = 0.0f;
    TextRef m_message;
    bool m_finished = false;
    bool m_finishPending = false;
    bool m_restart = false;
    int32_t m_result = EMissionResult_None;
    int32_t m_missionId = -1;
};

/// A read position over a mission's data: it never passes the data's end.
class ByteStream
{
public:
    ByteStream() = default;
    ByteStream(const uint8_t* data, uint64_t size) : m_data(data), m_size(size) {}

    /// Rounds the position's address up to a multiple of n; 0 does nothing; false (nothing moves)
    /// for n not a power of two. The position stops at the end.
    bool Align(uint32_t n);
    /// Adds n, stopping at the end.
    void Advance(uint64_t n);
    /// The 32-bit word at the position, then 4 on; 0 (and the position at the end) when fewer than
    /// 4 bytes remain.
    uint32_t ReadWord();

    const uint8_t* Current() const { return m_data + m_position; }
    uint64_t Remaining() const { return m_size - m_position; }
    bool AtEnd() const { return m_position >= m_size; }

private:
    const uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
    uint64_t m_position = 0;
};

/// A length-prefixed piece of a stream: {header word: length in the low 16 bits, alignment in the
/// top byte; then, at that alignment, length bytes}.
class ByteStreamCursor
{
public:
    static constexpr int32_t kObjectType = 295;

    virtual ~ByteStreamCursor() = default;
    virtual const uint8_t* GetData() const { return m_data; }
    virtual uint32_t GetLength() const { return m_length; }
    /// Reads the piece at the stream's position and moves the stream past it. A header, an
    /// alignment or a length that the data does not hold gives an empty cursor and leaves the
    /// stream at its end.
    virtual void Read(ByteStream& stream);

private:
    const uint8_t* m_data = nullptr;
    uint32_t m_length = 0;
};
