/*
 * Makes the demo's level list and vehicle list as text, and several of its data files as chunk
 * archives. The text builders assemble strings from the demo's constant tables, and Bytes turns
 * them into file contents. The archive builders work in two layers: they write an inner image
 * archive, with one entry or none, and WholeFileArchive then wraps it in a streamed archive. The
 * builders keep no state between calls, so they can run in any order.
 */
#include "tools/content/DemoLevelData.h"

#include "tools/content/DemoGarageData.h"

#include "core/files/ChunkArchiveWriter.h"
#include "core/files/ChunkKinds.h"
#include "core/files/FourCC.h"
#include "render/resources/ModelFormat.h"
#include "tools/content/DemoAnimationData.h"
#include "tools/content/DemoMapModels.h"
#include "tools/content/DemoHudData.h"
#include "tools/content/DemoModelData.h"
#include "tools/content/DemoParticlePictures.h"
#include "tools/content/DemoRing.h"
#include "tools/content/DemoSoundData.h"
#include "tools/content/DemoSkyData.h"
#include "tools/content/DemoVehicleData.h"
#include "tools/content/ModelBlockWriter.h"

#include <algorithm>
#include <cstdio>

namespace DemoLevelData
{
namespace
{
/// Tag of a whole-file archive's entries; a chunk loader reads an entry as an archive whatever its tag.
constexpr uint32_t kPackageTag = fourCC("PACK");
constexpr uint8_t kPackageVersion = 1;

// The text goes in as it stands, with no escaping, so a name or path passed here must not contain
// a double quote itself.
std::string Quoted(const char* text)
{
    return std::string("\"") + text + "\"";
}

std::string Numbers(const float (&values)[4])
{
    char text[96];
    // %g keeps up to six significant digits and drops trailing zeros, so 12.50 becomes 12.5 and
    // 3.0 becomes 3. Even long values with a sign and an exponent take about a dozen characters
    // each, so four of them with their separators fit the buffer.
    std::snprintf(text, sizeof(text), "%g, %g, %g, %g", values[0], values[1], values[2], values[3]);
    return text;
}

// Writes one LEVEL block. Both eras share the level id, layout, start position, map, sky and
// sound; the era name selects the vehicle edit menu and the HUD, and the caller passes the other
// paths that differ.
std::string LevelBlock(const char* era, const char* missionPackage, const char* pauseMenu, const char* animations,
                       bool forcedStart)
{
    std::string text = std::string("LEVEL ") + Quoted(kLevelId) + ", " + Quoted(kLayoutPath) + "\n";
    text += std::string("    Era ") + Quoted(era) + "\n";
    text += std::string("    PauseMenu ") + Quoted(pauseMenu) + "\n";
    // Wrapping era in std::string compares the characters, not the pointers. Any era other than
    // exactly "Now" takes the Then menu, and the HUD line below follows the same rule.
    text += std::string("    VEditMenu ") +
            Quoted(std::string(era) == "Now" ? DemoGarageData::kMenuNow : DemoGarageData::kMenuThen) + "\n";
    text += std::string("    VEditTutorialMenu ") + Quoted(DemoGarageData::kMenuTutorial) + "\n";
    if (forcedStart)
        text += "    ENABLE ForceStart\n";
    text += "    StartPosition " + Numbers(DemoRing::kStartPosition) + "\n";
    text += std::string("    SpooledVehicles ") + Quoted(kSpooledVehiclesPath) + "\n";
    text += std::string("    CharacterModels ") + Quoted(kCharacterModelsPath) + "\n";
    text += std::string("    Animations ") + Quoted(animations) + "\n";
    text += std::string("    MissionTextPackage ") + Quoted(kMissionTextPackagePath) + "\n";
    text += std::string("    LifeSpoolFile ") + Quoted(missionPackage) + "\n";
    text += std::string("    BaseLifeEvent ") + Quoted(kBaseLifeEvent) + "\n";
    text += std::string("    Map ") + Quoted(kMapPath) + "\n";
    text += std::string("    MOOD ") + Quoted(kMoodListPath) + "\n";
    text += std::string("    Sky ") + Quoted(DemoSkyData::kSkyPath) + "\n";
    text += std::string("    Sound ") + Quoted(DemoSoundData::kVehicleSoundPath) + "\n";
    text += std::string("    HUD ") +
            Quoted(std::string(era) == "Now" ? DemoHudData::kNowName : DemoHudData::kThenName) + "\n";
    text += "END\n\n";
    return text;
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Writes an image archive to which no entry was added, the inner layer for files that must exist
// but carry no content.
bool EmptyInnerArchive(std::vector<uint8_t>& out, std::string& error)
{
    ChunkArchiveWriter writer(EChunkLayout_Image);
    return writer.Write(out, error);
}
} // namespace

// Adds the same inner bytes count times under the same name, so a count of 3 with 100 inner bytes
// gives three entries of 100 bytes each, and a count of 0 gives none. The size is passed as 32
// bits, so inner must stay below 4 GiB.
bool WholeFileArchive(const std::vector<uint8_t>& inner, uint32_t count, const char* name, std::vector<uint8_t>& out,
                      std::string& error)
{
    ChunkArchiveWriter writer(EChunkLayout_Streamed);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!writer.AddEntry(kPackageTag, kPackageVersion, inner.data(), uint32_t(inner.size()), name))
        {
            // AddEntry is given no error string, so the message is made here; Write below reports
            // through error itself.
            error = std::string("cannot add ") + name;
            return false;
        }
    }
    return writer.Write(out, error);
}

// forcedStart picks the era whose block gets the ForceStart line: 0 for Now, 1 for Then. Any other
// value, such as -1, leaves the line out of both, and no value puts it in both.
std::string LevelListText(int forcedStart)
{
    std::string text = "# The demo city, in its two eras.\n\n";
    text += LevelBlock("Now", kMissionPackageNowPath, kPauseMenuNow, DemoAnimationData::kNowPath, forcedStart == 0);
    text += LevelBlock("Then", kMissionPackageThenPath, kPauseMenuThen, DemoAnimationData::kThenPath, forcedStart == 1);
    text += "STARTPOINTS\n";
    for (const DemoRing::StartPoint& point : DemoRing::kStartPoints)
        text += "    " + Quoted(point.m_name) + " " + Numbers(point.m_position) + "\n";
    text += "ENDSTARTPOINTS\n\n";
    text += "GLOBALSETTINGS\n";
    text += "    ZoomColour 1.0, 0.95, 0.9\n";
    text += "    ZoomRadius 0.25\n";
    text += "    ZoomSpeedThreshold 0.6\n";
    text += "ENDGLOBALSETTINGS\n";
    return text;
}

// A name's position in the list is its vehicle id, so ids missing from the table get
// kNoVehicleName instead of being skipped. Rows with ids 0, 1 and 3 give four names, the third
// being the placeholder; without it, vehicle 3 would move to position 2.
std::vector<std::string> VehicleListNames()
{
    // The highest id is searched for, so the table's rows need not be sorted by id.
    uint16_t last = 0;
    for (const DemoVehicleData::VehicleRow& row : DemoVehicleData::kVehicles)
        last = std::max(last, row.m_id);
    std::vector<std::string> names;
    for (uint16_t id = 0; id <= last; ++id)
    {
        const DemoVehicleData::VehicleRow* const row = DemoVehicleData::FindRow(id);
        names.emplace_back(row != nullptr ? row->m_name : kNoVehicleName);
    }
    return names;
}

std::string VehicleListText()
{
    std::string text = "# The vehicles the development menu offers, in model order.\n";
    for (const std::string& name : VehicleListNames())
        text += Quoted(name.c_str()) + "\n";
    text += "ENDVEHICLES\n";
    return text;
}

// Building the text reports no failure, so the error parameter is left unnamed and the result is
// always true. BuildVehicleList does the same.
bool BuildLevelList(std::vector<uint8_t>& out, std::string&)
{
    out = Bytes(LevelListText());
    return true;
}

bool BuildVehicleList(std::vector<uint8_t>& out, std::string&)
{
    out = Bytes(VehicleListText());
    return true;
}

bool BuildMapArchive(std::vector<uint8_t>& out, std::string& error)
{
    // One model entry (the renderer takes one of a kind from a block): the map's tiles and icons.
    std::vector<uint8_t> block;
    // block is declared at function level, so the pointer given to AddEntry still points to live
    // bytes when inner.Write runs.
    if (!ModelBlockWriter::Write(
            DemoModelData::ColouredModelsSpec(DemoMapModels::kMapModelTable, DemoMapModels::Models()), block, error))
        return false;
    ChunkArchiveWriter inner(EChunkLayout_Image);
    if (!inner.AddEntry(ChunkKind::kModelDataN, uint8_t(ModelFormat::kModelDataNVersion), block.data(),
                        uint32_t(block.size()), DemoMapModels::kEntryName))
    {
        error = "cannot add the map's tiles and icons";
        return false;
    }
    std::vector<uint8_t> image;
    // The inner archive must be complete before it is wrapped, since its finished bytes become the
    // single outer entry; if Write fails, && skips the wrapping.
    return inner.Write(image, error) && WholeFileArchive(image, 1, "Map", out, error);
}

// The result is not an empty file: the outer archive holds one entry named Sky, and that entry is
// itself an archive with nothing in it. The White and RendererEffects builders below differ only
// in the entry's name.
bool BuildTrappedSkyArchive(std::vector<uint8_t>& out, std::string& error)
{
    std::vector<uint8_t> image;
    return EmptyInnerArchive(image, error) && WholeFileArchive(image, 1, "Sky", out, error);
}

bool BuildWhiteOverlayArchive(std::vector<uint8_t>& out, std::string& error)
{
    std::vector<uint8_t> image;
    return EmptyInnerArchive(image, error) && WholeFileArchive(image, 1, "White", out, error);
}

bool BuildRendererEffectsArchive(std::vector<uint8_t>& out, std::string& error)
{
    std::vector<uint8_t> image;
    return EmptyInnerArchive(image, error) && WholeFileArchive(image, 1, "RendererEffects", out, error);
}

bool BuildEffectModelsArchive(std::vector<uint8_t>& out, std::string& error)
{
    ChunkArchiveWriter inner(EChunkLayout_Image);
    std::vector<uint8_t> image;
    // The picture entry has to be added before inner.Write, or the wrapped archive would come out
    // without it.
    return DemoParticlePictures::AddPictureEntry(inner, DemoParticlePictures::kBuiltInGroup, error) &&
           inner.Write(image, error) && WholeFileArchive(image, 1, "EffectModels", out, error);
}

}
