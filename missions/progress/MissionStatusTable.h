#pragma once

#include "world/seams/MissionProgressTree.h"

#include <array>
#include <cstdint>

/// The statuses of the story's missions: at most 256 pairs {mission id, status}, in the order they
/// were added. A pair, once added, keeps its index.
class MissionStatusTable
{
public:
    static constexpr int32_t kCapacity = MissionProfileAccess::kMaxStatusPairs;

    void Clear() { m_count = 0; }
    int32_t Count() const { return m_count; }
    bool IsFull() const { return m_count >= kCapacity; }
    const MissionStatusPair* Pairs() const { return m_pairs.data(); }
    MissionStatusPair& At(int32_t index) { return m_pairs[size_t(index)]; }
    const MissionStatusPair& At(int32_t index) const { return m_pairs[size_t(index)]; }
    /// The index of the first pair of the id, −1 without one.
    int32_t Find(int32_t missionId) const;
    /// The index of the id's pair, a new pair of the status appended when there is none; −1 when
    /// the table is full.
    int32_t FindOrAppend(int32_t missionId, int32_t status);
    /// Takes the first `count` pairs (a count outside 0..256 is cut to it).
    void Load(const MissionStatusPair* pairs, int32_t count);
    void CopyFrom(const MissionStatusTable& other) { *this = other; }

private:
    std::array<MissionStatusPair, kCapacity> m_pairs{};
    int32_t m_count = 0;
};
