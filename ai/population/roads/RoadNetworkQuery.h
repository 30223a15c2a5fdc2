#pragma once

#include "world/RoadNetworkAccess.h"

#include <cstdint>

class RoadNetwork;
struct SignalController;

/// Service 41: the city's traffic signals. Every fourth world step the signal clock advances by one
/// tick and every controller shows its current phase: green, then amber, the other phases red.
class RoadNetworkQuery final : public RoadQueryService
{
public:
    static constexpr uint32_t kStepsPerTick = 4;
    static constexpr uint32_t kTicksPerSecond = 30;
    /// The id that names no signal.
    static constexpr uint32_t kNoSignalId = 0xFFFFFFFFu;

    /// Takes the current network (loading it when none is current) and starts the signal clock at 0.
    RoadNetworkQuery();

    /// Once per world step: the signals with the default phase durations.
    void Reset() override { AdvanceSignals(0.0f, 0.0f); }
    /// Counts down the steps to the next tick; with both durations given (seconds) they replace the
    /// defaults.
    void AdvanceSignals(float greenSeconds, float amberSeconds);
    /// The state of a signal word (controller in the high 16 bits, word in the low 16): 0 red,
    /// 1 green, 2 amber (also for an id that names no controller or word).
    uint32_t GetSignalState(uint32_t id) const override;

    uint32_t GetControllerCount() const;
    /// The shared signal clock, in ticks.
    static uint32_t GetSignalClock();

private:
    /// Whether the network the tables came from is still the current one.
    bool IsNetworkCurrent() const;

    uint8_t m_countdown = kStepsPerTick;
    /// The network the service was made with; its tables are read afresh each time, so a block
    /// adopted again in its place is never read through old addresses.
    RoadNetwork* m_network = nullptr;
};
