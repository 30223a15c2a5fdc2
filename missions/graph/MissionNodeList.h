#pragma once

// A list of mission nodes with their update timing: the mission's node list (entry i is node
// index i, null where the record has no class) or the active node set's registered nodes.
#include <cstdint>

class MissionNode;
class TextQuadTarget;

class MissionNodeList
{
public:
    static constexpr int32_t kCapacity = 1024;

    struct Entry
    {
        int32_t m_ticks = 0;
        int32_t m_interval = 1;
        MissionNode* m_node = nullptr;
    };

    MissionNodeList() = default;
    /// Deletes every node it holds, first to last, after the registered ones have let go of what
    /// they hold (their OnStop); wires fired meanwhile reach no node.
    virtual ~MissionNodeList();
    MissionNodeList(const MissionNodeList&) = delete;
    MissionNodeList& operator=(const MissionNodeList&) = delete;

    int32_t Count() const { return m_count; }
    /// Removes the first entry holding the node (the last entry moves into its place).
    bool FindAndRemove(const MissionNode* node);
    bool RemoveAt(int32_t index);
    /// Appends the node (null allowed) with ticks 0 and interval 1; false, and a report, when full.
    bool Add(MissionNode* node);
    MissionNode* Get(int32_t index) const;
    /// One world step: each entry counts a tick; on reaching its interval a registered node updates
    /// and answers its next interval.
    void UpdateDue();
    void DrawAll(TextQuadTarget* view);
    /// Forgets every entry without deleting the nodes.
    void Forget() { m_count = 0; }
    const Entry& EntryAt(int32_t index) const { return m_entries[index]; }
    /// The list is deleting its nodes: wires bound to it start and stop nothing.
    bool IsReleasing() const { return m_releasing; }

private:
    Entry m_entries[kCapacity];
    int32_t m_count = 0;
    bool m_releasing = false;
};
