#pragma once

// The demo ring's road network as the content builder writes it, and small hand-made networks
// written by the same writer.
#include "ai/population/roads/RoadNetwork.h"
#include "ai/population/roads/RoadNetworkLoader.h"
#include "tools/content/DemoRoadData.h"
#include "tools/content/RoadNetworkWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

/// The demo ring's tables, from the project's own roads table.
inline RoadNetworkTables DemoRingTables()
{
    DemoRoadData::Table table;
    RoadNetworkTables tables;
    std::string error;
    EXPECT_TRUE(DemoRoadData::ReadTable(TAMSOL_DATA_SRC_DIR, table, error)) << error;
    EXPECT_TRUE(DemoRoadData::BuildTables(table, -0.15f, tables, error)) << error;
    return tables;
}

/// A block held on a 32-byte boundary, as the game holds one.
class RoadBlock
{
public:
    explicit RoadBlock(const std::vector<uint8_t>& bytes) : m_storage(bytes.size() + 32)
    {
        auto address = reinterpret_cast<uintptr_t>(m_storage.data());
        m_offset = size_t((32 - address % 32) % 32);
        std::memcpy(Data(), bytes.data(), bytes.size());
        m_size = bytes.size();
    }
    uint8_t* Data() { return m_storage.data() + m_offset; }
    uint64_t Size() const { return m_size; }
    template <typename T>
    T Read(size_t at) const
    {
        T value;
        std::memcpy(&value, m_storage.data() + m_offset + at, sizeof(T));
        return value;
    }
    template <typename T>
    void Write(size_t at, T value)
    {
        std::memcpy(Data() + at, &value, sizeof(T));
    }

private:
    std::vector<uint8_t> m_storage;
    size_t m_offset = 0;
    uint64_t m_size = 0;
};

/// A network written from tables by the builder's writer and relocated from a held block; current
/// while the holder lives.
class HeldRoadNetwork
{
public:
    explicit HeldRoadNetwork(const RoadNetworkTables& tables) : m_block(RoadNetworkWriter::Write(tables))
    {
        m_ready = m_network.Relocate(m_block.Data(), m_block.Size(), m_fault);
        RoadNetwork::SetCurrent(&m_network);
    }
    ~HeldRoadNetwork() { RoadNetwork::SetCurrent(nullptr); }
    HeldRoadNetwork(const HeldRoadNetwork&) = delete;
    HeldRoadNetwork& operator=(const HeldRoadNetwork&) = delete;

    bool IsReady() const { return m_ready; }
    const std::string& GetFault() const { return m_fault; }
    RoadNetwork& Get() { return m_network; }

private:
    RoadBlock m_block;
    RoadNetwork m_network;
    std::string m_fault;
    bool m_ready = false;
};

/// Makes a network current for a test and lets go of it after.
class CurrentNetworkScope
{
public:
    explicit CurrentNetworkScope(const RoadNetwork* network) { RoadNetwork::SetCurrent(network); }
    ~CurrentNetworkScope() { RoadNetwork::SetCurrent(nullptr); }
    CurrentNetworkScope(const CurrentNetworkScope&) = delete;
    CurrentNetworkScope& operator=(const CurrentNetworkScope&) = delete;
};

/// The demo ring's network, relocated and current for the test.
class DemoRingNetworkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string fault;
        ASSERT_TRUE(m_network.Relocate(m_block.Data(), m_block.Size(), fault)) << fault;
    }

    RoadBlock m_block{RoadNetworkWriter::Write(DemoRingTables())};
    RoadNetwork m_network;
    CurrentNetworkScope m_current{&m_network};
};
