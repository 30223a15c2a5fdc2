#pragma once

/// The display names of the vehicle models, at its least behaviour: allocated and freed by the root
/// game state, holding no names until the vehicle list is read. One process-wide table.
class VehicleNameTable
{
public:
    static void Allocate();
    static void Free();
    static bool IsAllocated();
};
