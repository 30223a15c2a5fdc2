#pragma once

#include "render/services/DrawRequest.h"

#include <cstdint>

/// Receives the requests a batch kept, in their order of arrival.
class DrawRequestBatchSink
{
public:
    virtual ~DrawRequestBatchSink() = default;
    virtual void HandOn(const DrawRequest* const* requests, uint32_t count) = 0;
};

/// The kept requests of one batch draw, collected in a fixed list and handed on together. The
/// caller decides how many requests a batch holds, so a full list is handed on before the next
/// request is kept: every kept request reaches the sink, in order, however long the batch.
class DrawRequestBatch
{
public:
    static constexpr uint32_t kCapacity = 64;

    explicit DrawRequestBatch(DrawRequestBatchSink& sink) : m_sink(sink) {}
    DrawRequestBatch(const DrawRequestBatch&) = delete;
    DrawRequestBatch& operator=(const DrawRequestBatch&) = delete;

    void Keep(const DrawRequest& request);
    /// Hands on what is still held; answers how many requests the batch handed on in all.
    uint32_t Finish();

private:
    void Flush();

    DrawRequestBatchSink& m_sink;
    const DrawRequest* m_kept[kCapacity] = {};
    uint32_t m_count = 0;
    uint32_t m_handedOn = 0;
};
