#pragma once

#include <cstdint>

class PoliceResponseService;
class RoadNetwork;

/// One dispatch cycle of a channel: perception (who the police see and are near), assignment of
/// units to offenders and the investigation, and spawning. The group's members come with the
/// police units: until then perception finds no member, so every offender goes unseen, and
/// assignment and spawning have nobody to send or place.
class PoliceDispatchCycle
{
public:
    static void Run(PoliceResponseService& police, int32_t channel, RoadNetwork* roads);

private:
    static void Perceive(PoliceResponseService& police, int32_t channel);
    static void Assign(PoliceResponseService& police, int32_t channel);
    static void Spawn(PoliceResponseService& police, int32_t channel, RoadNetwork* roads);
};
