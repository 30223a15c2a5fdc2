#pragma once

// Making and running a mission's nodes from its "LEND" records: the node list is created at
// activation, its nodes initialised from their property blocks, node 0 started, and all deleted at
// deactivation.
class MissionInstance;
class MissionNodeTable;
class PropertyReader;
class WireCollectionTable;

/// Makes the node list: one entry per record, the node of its class or none; false when the list
/// cannot be made. The table holds the list until DestroyNodes.
bool CreateNodes(MissionNodeTable& table, WireCollectionTable& wires);
/// Initialises each node from its property block in order; every record consumes its block.
void InitialiseNodes(MissionNodeTable& table, WireCollectionTable& wires, PropertyReader& reader,
                     MissionInstance* mission);
/// Starts node 0 when there is one; whether there was.
bool StartMission(MissionNodeTable& table);
/// Deletes the nodes and the list.
void DestroyNodes(MissionNodeTable& table, WireCollectionTable& wires);
