#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>
#include <vector>

/// One animation record as the content builder describes it: a translation channel and a rotation
/// channel of a model, each with its cycle amount (0: no channel), mode (0 once, 1 ping-pong,
/// 2 loop) and curve (1 linear, 2 eased).
struct AnimationRecordSpec
{
    /// (table << 16) | index.
    uint32_t m_modelId = 0;
    /// Translation per unit of the channel's value.
    Vector4 m_translation{0.0f, 0.0f, 0.0f, 0.0f};
    /// Rotation axis whose length is the angle (radians) per unit of the channel's value.
    Vector4 m_rotation{0.0f, 0.0f, 0.0f, 0.0f};
    uint16_t m_translationAmount = 0;
    uint16_t m_rotationAmount = 0;
    uint8_t m_translationMode = 2;
    uint8_t m_rotationMode = 2;
    uint8_t m_translationCurve = 1;
    uint8_t m_rotationCurve = 1;
};

/// Writes an "ANOD" table: the table id, the record count at byte 4, the records' offset at byte 8,
/// then the 32-byte records sorted by packed model id.
class AnimationTableWriter
{
public:
    explicit AnimationTableWriter(uint32_t tableId) : m_tableId(tableId) {}

    void AddRecord(const AnimationRecordSpec& record) { m_records.push_back(record); }
    std::vector<uint8_t> Write() const;

private:
    uint32_t m_tableId;
    std::vector<AnimationRecordSpec> m_records;
};
