#pragma once

// Reads a mission source of data-src/Missions/: one mission as lines of
//   MISSION id "name"               the mission id (its "FING" and its asset id) and name
//   TEXT n "text"                   an entry of the mission's text table
//   SOUNDBANK slot...               sound bank slots loaded while the mission is ("LEPS")
//   COUNTER label value             a counter ("LECO")
//   SET label actor...              an actor set ("LEAS")
//   ACTOR label Class               an actor record and its property block
//   NODE label MNTYPE_NAME          a node record and its property block (the first is node 0)
//   WIRE kind node                  a wire of the node above, into its "pWireCollection"
//   "Key" type value...             a property of the actor or node above
// with "#" starting a comment. Records carry the mission id as user word A and their index as
// user word B.
#include "tools/content/MissionFileWriter.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

/// Turns a model word ("vehicle:Parked", "character:Player") into the id of the builder's table.
using MissionModelResolver = std::function<bool(const std::string& word, uint32_t& id)>;

/// One mission as its source gives it.
struct MissionSource
{
    uint16_t m_id = 0;
    std::string m_name;
    std::vector<std::pair<uint32_t, std::string>> m_texts;
    MissionSpec m_spec;
};

namespace MissionSourceReader
{
/// Reads a source's text; false with "file:line: reason" for an unknown keyword, type, class, node
/// type, label or model, a second MISSION, a wire kind outside 1-6 and 11-14, or a bad value.
[[nodiscard]] bool Read(const std::string& text, const std::string& fileName, const MissionModelResolver& models,
                        MissionSource& out, std::string& error);
[[nodiscard]] bool ReadFile(const std::filesystem::path& path, const MissionModelResolver& models, MissionSource& out,
                            std::string& error);
} // namespace MissionSourceReader
