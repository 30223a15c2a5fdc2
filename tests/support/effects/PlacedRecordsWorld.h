#pragma once

// A small world of placed records and PRJT meshes held in memory, for the lamp and tree sprites and
// the signal lamps to read without a streamed city.
#include "core/memory/OffsetPointer.h"
#include "core/maths/PackedUnitVector.h"
#include "effects/world/PlacedEntityWorld.h"
#include "world/static/PackedEntityRecord.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

/// A PRJT chunk: one key and its models' meshes, each of `triangles` copies of one triangle.
inline std::vector<uint8_t> PrjtChunk(uint32_t key, const std::vector<uint32_t>& triangleCounts, float baseHeight = 0.0f)
{
    std::vector<uint8_t> bytes;
    const auto word = [&](uint32_t value) {
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        std::memcpy(&bytes[at], &value, 4);
    };
    word(key);
    word(uint32_t(triangleCounts.size()));
    const size_t offsets = bytes.size();
    bytes.resize(offsets + 4 * triangleCounts.size());
    for (size_t m = 0; m < triangleCounts.size(); ++m)
    {
        const uint32_t mesh = uint32_t(bytes.size());
        std::memcpy(&bytes[offsets + 4 * m], &mesh, 4);
        word(triangleCounts[m]);
        word(3);
        uint32_t base = 0;
        std::memcpy(&base, &baseHeight, 4);
        word(base);
        for (uint32_t t = 0; t < triangleCounts[m]; ++t)
            bytes.insert(bytes.end(), {0, 1, 2});
        const int8_t vertices[9] = {-127, 0, -127, 127, 0, -127, 0, 0, 127};
        for (const int8_t v : vertices)
            bytes.push_back(uint8_t(v));
    }
    return bytes;
}

class PlacedRecordsWorld final : public PlacedEntityWorld
{
public:
    void VisitInCircle(const EntityCircleQuery& query, EntityRecordVisitor& visitor) override
    {
        for (const std::vector<uint8_t>& record : m_records)
        {
            const auto* const header = reinterpret_cast<const PackedEntityRecord*>(record.data());
            if (header->GetEntityClass() != query.m_entityClass)
                continue;
            const Vector4 p = header->GetPosition();
            const float d = (p.x - query.m_x) * (p.x - query.m_x) + (p.z - query.m_z) * (p.z - query.m_z);
            if (d <= query.m_radius * query.m_radius)
                visitor.Visit(record.data(), d);
        }
    }
    bool IsVisibilityBitSet(uint32_t regionKey, uint32_t bit) override
    {
        return m_hidden.count({regionKey, bit}) != 0;
    }
    const DataBounds* FindPrjt(uint32_t key) override
    {
        const auto found = m_chunks.find(key);
        if (found == m_chunks.end())
            return nullptr;
        m_bounds = DataBounds(found->second.data(), found->second.size());
        return &m_bounds;
    }
    uint32_t GetSignalState(uint32_t reference) override
    {
        const auto found = m_states.find(reference);
        return found != m_states.end() ? found->second : 2;
    }
    Vector4 GetCameraPosition() override { return m_camera; }

    /// A record of the class and type at the point; `bytes` are written at their offsets.
    std::vector<uint8_t>& Add(uint32_t entityClass, uint32_t typeId, const Vector4& at,
                              const std::vector<std::pair<uint32_t, uint16_t>>& words)
    {
        std::vector<uint8_t> record(PackedEntityRecord::GetSize(entityClass), 0);
        auto* const header = reinterpret_cast<PackedEntityRecord*>(record.data());
        header->SetEntityClass(entityClass);
        header->SetTypeId(typeId);
        header->SetPosition(at, false);
        for (const auto& [offset, value] : words)
            std::memcpy(&record[offset], &value, 2);
        m_records.push_back(std::move(record));
        return m_records.back();
    }

    /// The region key of the signed byte pair (x, z) as the records hold it.
    static constexpr uint16_t kRegionWord = 0x0201;
    static constexpr uint32_t kRegionKey = 0x00020001;

    /// A tree (class 3) whose ground shadow is the region's PRJT mesh `mesh`.
    void AddTree(uint32_t typeId, const Vector4& at, uint16_t mesh)
    {
        Add(3, typeId, at, {{8, kRegionWord}, {10, mesh}});
    }
    /// A street light (class 4) with its pool mesh and its visibility bit.
    void AddLight(uint32_t typeId, const Vector4& at, uint16_t mesh = 0, uint16_t bit = 0)
    {
        Add(4, typeId, at, {{10, kRegionWord}, {12, bit}, {16, mesh}});
    }
    /// A signal (class 5) facing +z, reading controller 0 at `index`, with extra record flags.
    void AddSignal(const Vector4& at, uint16_t index, uint16_t flags = 0, uint16_t bit = 0)
    {
        std::vector<uint8_t>& record = Add(5, 0, at, {{8, PackNormal16({0.0f, 0.0f, 1.0f, 0.0f})}, {10, kRegionWord},
                                                      {12, bit}, {14, 0}, {16, index}});
        auto* const header = reinterpret_cast<PackedEntityRecord*>(record.data());
        header->m_flags = uint16_t(header->m_flags | flags);
    }

    std::vector<std::vector<uint8_t>> m_records;
    std::set<std::pair<uint32_t, uint32_t>> m_hidden;
    std::map<uint32_t, std::vector<uint8_t>> m_chunks;
    std::map<uint32_t, uint32_t> m_states;
    Vector4 m_camera{0.0f, 0.0f, 0.0f, 1.0f};
    DataBounds m_bounds;
};

