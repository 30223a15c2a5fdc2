#pragma once

#include <cstddef>
#include <cstdint>

// The particle system's records as the particle vertex writer reads them. The particle system
// fills them and hands lists of them to the particle render resource; the layouts are fixed
// because the writer reads them by byte offset.

/// A colour as four floats, each 0 to 1.
struct ParticleColour
{
    float m_red;
    float m_green;
    float m_blue;
    float m_alpha;
};

/// A position or direction padded to 16 bytes.
struct ParticleVector
{
    float m_x;
    float m_y;
    float m_z;
    float m_unused;
};

/// One sprite particle: a quad around a centre that grows from its size to its end size.
struct SpriteParticleRecord
{
    ParticleVector m_centre;
    ParticleVector m_motion1;      ///< first motion vector, handed to the particle shader
    ParticleVector m_motion2;      ///< second motion vector, handed to the particle shader
    float m_width;
    float m_height;
    float m_endWidth;
    float m_endHeight;
    ParticleColour m_startColour;
    ParticleColour m_endColour;
    float m_startTime;             ///< seconds
    float m_endTime;               ///< seconds
};

/// One line particle: a line from a point, drawn with a width.
struct LineParticleRecord
{
    ParticleVector m_position;
    ParticleVector m_motion1;
    ParticleVector m_motion2;
    ParticleColour m_colour1;
    ParticleColour m_colour2;
    float m_time1;                 ///< seconds
    float m_time2;                 ///< seconds
    float m_width;                 ///< length of the trail, centimetres
};

/// A list of records as handed to the particle render resource.
template <typename Record>
struct ParticleRecordList
{
    uint32_t m_count;
    const Record* m_records;
};

static_assert(sizeof(SpriteParticleRecord) == 104);
static_assert(offsetof(SpriteParticleRecord, m_motion1) == 16);
static_assert(offsetof(SpriteParticleRecord, m_motion2) == 32);
static_assert(offsetof(SpriteParticleRecord, m_width) == 48);
static_assert(offsetof(SpriteParticleRecord, m_height) == 52);
static_assert(offsetof(SpriteParticleRecord, m_endWidth) == 56);
static_assert(offsetof(SpriteParticleRecord, m_endHeight) == 60);
static_assert(offsetof(SpriteParticleRecord, m_startColour) == 64);
static_assert(offsetof(SpriteParticleRecord, m_endColour) == 80);
static_assert(offsetof(SpriteParticleRecord, m_startTime) == 96);
static_assert(offsetof(SpriteParticleRecord, m_endTime) == 100);

static_assert(sizeof(LineParticleRecord) == 92);
static_assert(offsetof(LineParticleRecord, m_motion1) == 16);
static_assert(offsetof(LineParticleRecord, m_motion2) == 32);
static_assert(offsetof(LineParticleRecord, m_colour1) == 48);
static_assert(offsetof(LineParticleRecord, m_colour2) == 64);
static_assert(offsetof(LineParticleRecord, m_time1) == 80);
static_assert(offsetof(LineParticleRecord, m_time2) == 84);
static_assert(offsetof(LineParticleRecord, m_width) == 88);
