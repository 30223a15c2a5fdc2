#pragma once

// A mission's entity instances: made by their classes' type ids from the actor records when the
// mission activates, each configured from its property block, and deleted when it deactivates.
class MissionActorTable;
class MissionInstance;
class PropertyReader;

/// Fills the actor list: one entry per record, null for a record without a class or whose pool is
/// exhausted (with one report line); later records keep their indices.
void CreateInstances(MissionActorTable& table);
/// Calls `Create` on every instance in table order with its own property block.
void InitialiseInstances(MissionActorTable& table, PropertyReader& reader, MissionInstance* mission);
/// Deletes every instance and empties the list.
void ReleaseInstances(MissionActorTable& table);
