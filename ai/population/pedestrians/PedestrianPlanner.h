#pragma once

#include <cstdint>

class Pedestrian;
class RoadLinkRecord;

/// How a pedestrian's route goes on at the end of a piece, and the pieces that take it there.
namespace PedestrianPlanner
{
/// The junction choice (EPedestrianDecision). With no path given and `end` 2 the pedestrian's
/// current node decides; with a path, end 0 asks at its end 1 and any other at its end 0.
int32_t ChooseNextPiece(Pedestrian& pedestrian, const RoadLinkRecord*& next, bool& forward,
                        const RoadLinkRecord* path, uint32_t end);
/// Adds the pieces the route request asks for (turn on the spot, continue on the next path, cross
/// at the signal); the request is 0 afterwards.
void PlanRoute(Pedestrian& pedestrian, const RoadLinkRecord* next, bool forward);
/// Whether the random source answers the next bit set (the manager's generator).
bool RandomBit();
} // namespace PedestrianPlanner
