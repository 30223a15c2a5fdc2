#pragma once

// Missions for the tests, written by the content builder's mission writer.
#include "core/files/ChunkArchive.h"
#include "core/files/DataFileReport.h"
#include "missions/files/MissionFileLayout.h"
#include "tools/content/MissionFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

template <typename T>
std::vector<uint8_t> ValueBytes(T value)
{
    std::vector<uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

inline MissionPropertySpec Property(const char* name, uint8_t type, std::vector<uint8_t> value)
{
    return MissionPropertySpec{name, type, std::move(value), {}};
}

/// Two actors, three nodes, two counters, an actor set, two wire collections, two sound banks.
inline MissionSpec SmallMission(uint16_t id = 11)
{
    MissionSpec spec;
    spec.m_id = id;
    spec.m_counters = {{7, 3}, {8, -2}};
    spec.m_actorSets = {{0, 1}};
    spec.m_wireCollections = {{{1, 1}, {2, 2}}, {{11, 0}}};
    spec.m_actors = {
        MissionRecordSpec{3, 0, id, 0, {Property("Flags", EPropertyType_Flags, ValueBytes<uint32_t>(1))}},
        MissionRecordSpec{
            2, 0, id, 1, {Property("Initial Vehicle", EPropertyType_ActorReference, ValueBytes<int32_t>(0))}},
    };
    spec.m_nodes = {
        MissionRecordSpec{
            1, 0, id, 0, {Property("pWireCollection", EPropertyType_WireCollection, ValueBytes<int32_t>(0))}},
        MissionRecordSpec{
            3, 0, id, 1, {Property("pWireCollection", EPropertyType_WireCollection, ValueBytes<int32_t>(1))}},
        MissionRecordSpec{5, 0, id, 2, {}},
    };
    spec.m_nodeEntries = {0, 2};
    spec.m_soundBanks = {4, 9};
    return spec;
}

/// The spool asset (an archive with the "EM__" entry) of a mission's data.
inline std::vector<uint8_t> AssetOf(const std::vector<uint8_t>& mission)
{
    std::vector<uint8_t> asset;
    std::string error;
    EXPECT_TRUE(MissionFileWriter::WriteAsset(mission, asset, error)) << error;
    return asset;
}

/// Counts the data report lines while it lives.
class ReportCounter
{
public:
    ReportCounter()
    {
        s_lines.clear();
        ForgetDataReports();
        m_previous = SetDataReportHook(&Hear);
    }
    ~ReportCounter() { SetDataReportHook(m_previous); }
    ReportCounter(const ReportCounter&) = delete;
    ReportCounter& operator=(const ReportCounter&) = delete;
    const std::vector<std::string>& Lines() const { return s_lines; }

private:
    static void Hear(const char* line) { s_lines.emplace_back(line); }
    static inline std::vector<std::string> s_lines;
    DataReportHook m_previous = nullptr;
};
