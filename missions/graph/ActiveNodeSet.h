#pragma once

// The nodes of a mission that need time: registrations and removals are queued, so that nodes may
// start and stop each other during an update, and applied before and after the due updates.
#include <cstdint>

class MissionNode;
class MissionNodeList;

enum EActiveNodeOperation : int32_t
{
    EActiveNodeOperation_Add = 0,
    EActiveNodeOperation_Remove = 1,
};

class ActiveNodeSet
{
public:
    static constexpr int32_t kQueueCapacity = 68;

    ActiveNodeSet();
    ~ActiveNodeSet();
    ActiveNodeSet(const ActiveNodeSet&) = delete;
    ActiveNodeSet& operator=(const ActiveNodeSet&) = delete;

    /// Whether the list of registered nodes could be made (its pool may be exhausted).
    bool IsUsable() const { return m_list != nullptr; }
    /// False, with a report, when the queue is full.
    bool Queue(EActiveNodeOperation operation, MissionNode* node);
    void ApplyPending();
    void RunDue();
    /// Empties the list and the queue; the nodes' registered flags stay as they are.
    void Clear();
    int32_t PendingCount() const { return m_pendingCount; }
    const MissionNodeList* List() const { return m_list; }
    /// Whether a too deep wire chain was reported for this activation.
    bool& DepthReported() { return m_depthReported; }

private:
    struct Pending
    {
        EActiveNodeOperation m_operation = EActiveNodeOperation_Add;
        MissionNode* m_node = nullptr;
    };

    Pending m_pending[kQueueCapacity];
    int32_t m_pendingCount = 0;
    MissionNodeList* m_list = nullptr;
    bool m_depthReported = false;
};
