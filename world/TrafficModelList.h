#pragma once

#include <cstdint>

class VehicleDefinition;

/// Vehicle models ambient traffic may draw from, with their weights and the weights' total. A list
/// whose total is 0 (empty, or every weight 0) must not be drawn from.
struct TrafficModelList
{
    static constexpr int kCapacity = 16;

    struct Entry
    {
        uint32_t m_modelId;
        const VehicleDefinition* m_definition;
        float m_weight;
    };

    Entry m_entries[kCapacity];
    int32_t m_count = 0;
    /// The sum of the weights before they were normalised (0: nothing to draw).
    float m_total = 0.0f;

    bool CanDrawFrom() const { return m_count > 0 && m_total > 0.0f; }
    void Clear()
    {
        m_count = 0;
        m_total = 0.0f;
    }
};
