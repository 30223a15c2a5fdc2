#pragma once

#include "tools/content/ModelBlockWriter.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

/// The demo's models, written as "MDXN" entries of one chunk archive under the demo city: a
/// textured box, a ground tile and a car-shaped model whose four wheels are submodels. Each is
/// stored without a container id (its owner gives one) and names its own material lists.
namespace DemoModelData
{
/// Game path of the archive, below the data folder.
inline constexpr const char* kArchivePath = "Cities\\Demo\\DemoModels.chunk";
inline constexpr const char* kBoxName = "DemoBox";
inline constexpr const char* kGroundTileName = "DemoGroundTile";
inline constexpr const char* kCarName = "DemoCar";
/// Submodels of the car: the body, then the wheels front left, front right, rear left, rear right.
inline constexpr uint32_t kCarSubmodels = 5;

/// One submodel of a block of plain boxes: its centre, half extents and flat colour (ARGB); a
/// ground tile draws its upper face alone.
struct ColouredBox
{
    float m_centre[3] = {};
    float m_half[3] = {};
    uint32_t m_argb = 0;
    bool m_upperFaceOnly = false;
    /// A rate above 0: the material list gains a second frame of m_flashArgb, the two played in
    /// turn at that many frames a second.
    uint32_t m_flashArgb = 0;
    float m_flashRate = 0.0f;
    uint32_t m_lightingKind = 0;
};

ModelBlockSpec BoxSpec();
/// A block whose submodel n is boxes[n], each with its own texture of its colour, stored under the
/// container id given (0: the owner gives one).
ModelBlockSpec ColouredBoxesSpec(uint32_t containerId, const std::vector<ColouredBox>& boxes);
ModelBlockSpec GroundTileSpec();
ModelBlockSpec CarSpec();

/// The archive's bytes; false with a one-line reason.
[[nodiscard]] bool BuildArchive(std::vector<uint8_t>& out, std::string& error);
/// Writes the archive at kArchivePath below outDir (folders made as needed); false with a reason.
[[nodiscard]] bool WriteArchive(const std::filesystem::path& outDir, std::string& error);
}
