#pragma once

#include "core/maths/Vector4.h"

#include <cstddef>
#include <cstdint>

class TrafficAgent;

/// The row of cars parked on the inner kerb west of the level's start, facing west like the lane
/// beside them: parked traffic (virtual, drawn by the traffic), made again whenever its place is
/// within the traffic's reach of the viewer. The parked car's and the ambient traffic's models are
/// asked of the spooler, pinned, as play is made, so that the loading screen before play waits for
/// them, and given back with the row.
class ParkedRow
{
public:
    /// The row's model.
    static constexpr uint16_t kModel = 12;
    /// The ambient traffic's two models, asked for like the row's.
    static constexpr uint16_t kTrafficModels[2] = {13, 14};
    /// The cars' distances (metres) west of the level's start, one for each detail mode with the
    /// default thresholds as the fixed camera sees them, and how far north of the start's line they
    /// stand: on the kerb, beside the demo's vehicles, each clear of the lamp posts and bins along
    /// that kerb (the nearest post stands 24 m west of the start).
    static constexpr float kDistances[4] = {21.0f, 80.0f, 130.0f, 200.0f};
    static constexpr size_t kCount = sizeof(kDistances) / sizeof(kDistances[0]);
    static constexpr float kOffsetZ = 8.0f;

    /// Asks for the models.
    ParkedRow();
    ~ParkedRow() { Release(); }
    ParkedRow(const ParkedRow&) = delete;
    ParkedRow& operator=(const ParkedRow&) = delete;

    /// One world step: parks the row's cars that are missing within reach of the viewer.
    void Update();
    /// Gives the models back to the spooler.
    void Release();

    /// Car n: the traffic agent standing at its place (null while none does).
    static const TrafficAgent* FindAgent(size_t n);
    static Vector4 Position(size_t n);

private:
    bool m_requested = false;
};
