#pragma once

#include "render/services/DrawRequest.h"

#include <cstdint>

class StaticDrawOutput;

/// One far static model waiting in the batch list, laid out as the view's batch draw reads it: the
/// request (world matrix, packed model id as its handle, room bit as its zone mask, detail flags)
/// followed by what the list keeps of its own.
struct StaticBatchRecord
{
    DrawRequest m_request;
    float m_distance = 0.0f;   ///< metres from the camera to the model's surface
    uint32_t m_roomBit = 1;
    uint8_t m_padding[40] = {};
};
static_assert(sizeof(StaticBatchRecord) == 176, "a batch record is as far from the next as the view's batch draw steps");

/// The far static models of one draw, handed to the view's batch draw 64 at a time: when the list
/// is full and at the end of the draw.
class StaticBatchList
{
public:
    static constexpr uint32_t kCapacity = 64;

    /// Starts a draw into `output`; anything still held is dropped.
    void Begin(StaticDrawOutput& output);
    /// Adds one model (flushing first when the list is full).
    void Add(const Matrix44& world, uint32_t model, uint32_t roomBit, float distance, uint32_t flags);
    /// Hands what is held to the output's batch draw and empties the list.
    void Flush();

    uint32_t GetCount() const { return m_count; }
    const StaticBatchRecord& GetRecord(uint32_t index) const { return m_records[index]; }

private:
    StaticBatchRecord m_records[kCapacity];
    uint32_t m_count = 0;
    StaticDrawOutput* m_output = nullptr;
};
