#pragma once

// The cycle every watch node shares: it turns a yes-or-no condition into wire firings. Starting
// takes the condition's value (and may report it at once); while registered it compares the
// condition every interval and fires its success wires when it turns true and its failure wires
// when it turns false, stopping after the first change when asked to.
#include "missions/graph/MissionNode.h"

#include <cstdint>

class WatchNode : public MissionNode
{
public:
    /// The option bits of "Flags".
    static constexpr uint32_t kStopOnChange = 1u << 0;
    static constexpr uint32_t kReportTrueAtStart = 1u << 2;
    static constexpr uint32_t kReportFalseAtStart = 1u << 3;

    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    /// Leaves no outcome: the comparison runs in Poll.
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
    int32_t Poll() override;
    void OnStop() override {}

    bool GetLastValue() const { return m_last; }
    uint32_t GetWatchFlags() const { return m_watchFlags; }

protected:
    /// The condition now.
    virtual bool Evaluate() = 0;
    /// Ticks between comparisons.
    virtual int32_t GetInterval() const { return 1; }
    /// Reads the option bits of "Flags".
    void ReadWatchFlags(const PropertyReader& reader);
    /// Compares with the last value: on a change stores it and answers the outcome it reports (0 now
    /// true, 1 now false), else none.
    int32_t Compare();

    uint32_t m_watchFlags = 0;
    bool m_last = false;
    bool m_started = false;
};
