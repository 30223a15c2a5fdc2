#pragma once

#include <cstdint>

class RenderView;
class RoadNetwork;

/// The game path of the road-network export file.
inline constexpr const char* kAiExportPath = "Cities\\AIExport";

/// Reads the export file whole into a block of the loader's own and makes it current: the file
/// slot's close result, or -1 when no network was made (no file, an empty or damaged one).
int32_t LoadAIExport();
/// Makes `block` (chunk data of `size` bytes, not the loader's) current; with no block, loads the
/// file as LoadAIExport does. A block the loader allocated is freed first. False when the block
/// is refused (reported as entry `entryIndex` of the archive being loaded): then no network is
/// current.
bool AdoptRoadNetwork(const uint8_t* block, uint64_t size, uint32_t entryIndex = 0);
/// The current network, loading the file on first use; null when none could be made (the file
/// is tried again on the next call).
RoadNetwork* GetRoadNetwork();
/// Frees a block the loader allocated, and its network is current no more; an adopted block is
/// not freed and stays current.
void FreeRoadNetwork();
/// Lets go of the current network when it is the adopted `block` (its chunk is going).
void ReleaseAdoptedRoadNetwork(const uint8_t* block);
/// Whether the current network's block is the loader's own (read from the file).
bool IsRoadNetworkLoaderOwned();

/// The network's hooks in the in-game state's enter, world step and draw: nothing to do.
void RoadNetworkOnEnter();
void RoadNetworkOnUpdate();
void RoadNetworkOnDraw(RenderView& view);
