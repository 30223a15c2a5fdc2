#pragma once

#include <cstdint>

/// One moving obstacle as the cell search sees it: place, motion, facing, the class of ground it
/// was gathered on, and its size.
struct ObstacleEntry
{
    float m_x = 0.0f;
    float m_z = 0.0f;
    float m_velocityX = 0.0f;
    float m_velocityZ = 0.0f;
    float m_forwardX = 0.0f;
    float m_forwardZ = 1.0f;
    float m_speed = 0.0f;
    uint8_t m_class = 0;
    float m_width = 0.0f;
    float m_length = 0.0f;
};

/// The obstacles round a vehicle; the first entry is the vehicle itself.
struct ObstacleSet
{
    static constexpr uint32_t kCapacity = 32;

    ObstacleEntry m_entries[kCapacity];
    uint32_t m_count = 0;

    void Clear() { m_count = 0; }
    /// False when full.
    bool Add(const ObstacleEntry& entry)
    {
        if (m_count >= kCapacity)
            return false;
        m_entries[m_count++] = entry;
        return true;
    }
};
