#pragma once

#include "effects/particles/ParticleRenderResource.h"
#include "render/passes/ParticleRecords.h"

#include <cstdint>
#include <cstring>
#include <vector>

/// A particle resource without a renderer that keeps every record written, in order, with the
/// handle and slot it went to. Registrations answer handles 1, 2, 3 ...
class RecordingParticleResource final : public ParticleRenderResource
{
public:
    struct Write
    {
        uint32_t m_handle;
        uint32_t m_slot;
        bool m_line;
        SpriteParticleRecord m_sprite;
        LineParticleRecord m_lineRecord;
    };

    RecordingParticleResource() : ParticleRenderResource(nullptr) {}

    uint32_t RegisterEmitter(uint32_t texture, uint32_t capacity, uint32_t /*spriteFlag*/) override
    {
        m_textures.push_back(texture);
        m_capacities.push_back(capacity);
        return uint32_t(m_textures.size());
    }
    void WriteSpriteParticles(const ParticleWriteRequest& request) override
    {
        Write write{request.m_handle, request.m_slot, false, {}, {}};
        std::memcpy(&write.m_sprite, request.m_records, sizeof(SpriteParticleRecord));
        m_writes.push_back(write);
    }
    void WriteLineParticles(const ParticleWriteRequest& request) override
    {
        Write write{request.m_handle, request.m_slot, true, {}, {}};
        std::memcpy(&write.m_lineRecord, request.m_records, sizeof(LineParticleRecord));
        m_writes.push_back(write);
    }

    /// The writes of live particles (a birth time or width set), leaving out the clearing writes.
    std::vector<Write> Births() const
    {
        std::vector<Write> out;
        for (const Write& write : m_writes)
            if (write.m_line ? write.m_lineRecord.m_time2 > 0.0f : write.m_sprite.m_endTime > 0.0f)
                out.push_back(write);
        return out;
    }

    std::vector<Write> m_writes;
    std::vector<uint32_t> m_textures;
    std::vector<uint32_t> m_capacities;
};
