/*
 * Builds the litter file of each era in memory: two thin coloured boxes become a model block, that
 * block and the kind table become an inner archive, and the inner archive is wrapped as the single
 * entry of a whole-file archive. The eras differ only in the boxes' colours. Each step runs only
 * if the one before it succeeded, and a failure comes back as false with the reason in the error
 * string.
 */
#include "tools/content/DemoLitterData.h"

#include "core/files/ChunkArchiveWriter.h"
#include "core/files/ChunkKinds.h"
#include "core/files/FourCC.h"
#include "render/resources/ModelFormat.h"
#include "tools/content/DemoLevelData.h"
#include "tools/content/DemoModelData.h"
#include "tools/content/ModelBlockWriter.h"

namespace DemoLitterData
{
namespace
{
constexpr uint32_t kLitterTag = fourCC("LTDT");
constexpr uint8_t kLitterVersion = 1;

/// A sheet of paper and a flat wrapper, lying on the ground; the older era's paper has yellowed.
std::vector<DemoModelData::ColouredBox> LitterBoxes(int era)
{
    DemoModelData::ColouredBox paper;
    // These are half extents, so the sheet measures 0.3 by 0.4 and is 0.01 thick along y.
    paper.m_half[0] = 0.15f;
    paper.m_half[1] = 0.005f;
    paper.m_half[2] = 0.2f;
    paper.m_argb = era == 0 ? 0xFFD8CFA8u : 0xFFF0F0EAu;
    DemoModelData::ColouredBox wrapper;
    wrapper.m_half[0] = 0.1f;
    wrapper.m_half[1] = 0.01f;
    wrapper.m_half[2] = 0.06f;
    wrapper.m_argb = era == 0 ? 0xFF806040u : 0xFFC03028u;
    // The order matters: a litter model's packed id ends in its kind, so paper must stay 0
    // (0x400000) and the wrapper 1 (0x400001), as kKindBytes lists them.
    return {paper, wrapper};
}

bool BuildEraFile(int era, std::vector<uint8_t>& out, std::string& error)
{
    std::vector<uint8_t> inner;
    return BuildInnerArchive(era, inner, error) && DemoLevelData::WholeFileArchive(inner, 1, "Litter", out, error);
}
} // namespace

bool BuildInnerArchive(int era, std::vector<uint8_t>& out, std::string& error)
{
    std::vector<uint8_t> models;
    if (!ModelBlockWriter::Write(DemoModelData::ColouredBoxesSpec(kModelTable, LitterBoxes(era)), models, error))
    {
        error = "the litter models: " + error;
        return false;
    }
    ChunkArchiveWriter writer(EChunkLayout_Image);
    if (!writer.AddEntry(kLitterTag, kLitterVersion, kKindBytes, uint32_t(sizeof(kKindBytes)), "LitterKinds") ||
        !writer.AddEntry(ChunkKind::kModelDataN, uint8_t(ModelFormat::kModelDataNVersion), models.data(),
                         uint32_t(models.size()), "LitterModels"))
    {
        error = "cannot add the litter's entries";
        return false;
    }
    return writer.Write(out, error);
}

bool BuildNowArchive(std::vector<uint8_t>& out, std::string& error)
{
    return BuildEraFile(1, out, error);
}

bool BuildThenArchive(std::vector<uint8_t>& out, std::string& error)
{
    return BuildEraFile(0, out, error);
}
}
