/*
 * Makes the demo HUD's data in memory: an era's overlay file, the picture archive and a language's
 * text table. The pictures are computed, not loaded: BuildPictureArchive walks the EPicture
 * values, takes the dimensions from PictureSize and has PictureTexel give the colour of each
 * texel. An overlay source refers to pictures by name, and PictureIndex turns the name into that
 * same enum value, so the name list, the enum and the texture order must stay in step. The
 * builders share no changing state and need no order of calls; they report failure by returning
 * false.
 */
#include "tools/content/DemoHudData.h"

#include "core/files/ChunkArchiveWriter.h"
#include "core/files/ChunkKinds.h"
#include "render/resources/ModelFormat.h"
#include "tools/content/DemoLevelData.h"
#include "tools/content/ModelBlockWriter.h"
#include "tools/content/OverlayFileWriter.h"
#include "tools/content/StringTableWriter.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace DemoHudData
{
namespace
{
constexpr uint32_t kBlendedMaterialType = 22;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Zero alpha, but still white in the colour bits: blending between a lit and a clear texel changes
// the alpha alone and leaves no dark rim.
constexpr uint32_t kClear = 0x00FFFFFFu;
// In EPicture's order, since the position found here is used as the texture index. A name left out
// would leave a null pointer at the end for PictureIndex to compare with.
constexpr std::array<const char*, EPicture_Count> kPictureNames = {
    "DIGITS", "SEGMENT", "FRAME", "RING", "COMPASS", "ARROW", "FLASHSIDE", "FLASHEDGE", "MARKER", "WHITE", "PANEL",
    "TAPE",   "LIGHTS"};

/// The lit segments (a top, b upper right, c lower right, d bottom, e lower left, f upper left,
/// g middle) of each digit, bit 0 being a.
constexpr std::array<uint8_t, 10> kSegments = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

/// Whether the texel (x, y) of a 10 by 16 cell is lit for the digit.
bool DigitLit(uint32_t digit, uint32_t x, uint32_t y)
{
    // The remainder keeps the index inside the table. Digit 1 is 0x06, segments b and c: columns 7
    // and 8 lit from row 1 to row 14.
    const uint8_t on = kSegments[digit % 10];
    const bool left = x >= 1 && x <= 2;
    const bool right = x >= 7 && x <= 8;
    const bool across = x >= 1 && x <= 8;
    const bool upper = y >= 1 && y <= 7;
    const bool lower = y >= 8 && y <= 14;
    return ((on & 0x01) && across && y >= 1 && y <= 2) || ((on & 0x02) && right && upper) ||
           ((on & 0x04) && right && lower) || ((on & 0x08) && across && y >= 13 && y <= 14) ||
           ((on & 0x10) && left && lower) || ((on & 0x20) && left && upper) ||
           ((on & 0x40) && across && y >= 7 && y <= 8);
}

/// Whether the texel (x, y) of a narrow digit cell (kTapeDigitWidth by 16) is lit: the digit's
/// strokes with the cell's columns taken from the wide cell's, its gap columns dropped.
bool NarrowDigitLit(uint32_t digit, uint32_t x, uint32_t y)
{
    // The wide cell's blank columns 0 and 9 go, and so does column 5 from the middle of the bars;
    // both two-texel uprights (1, 2 and 7, 8) stay whole.
    constexpr std::array<uint32_t, kTapeDigitWidth> kWideColumn = {1, 2, 3, 4, 6, 7, 8};
    return x < kWideColumn.size() && DigitLit(digit, kWideColumn[x], y);
}

/// The speed tape's texel: the label nearest the column, drawn in narrow digits centred on its
/// place.
bool TapeLit(uint32_t x, uint32_t y)
{
    // 25 texels. The product comes first; 5 / 2 on its own would truncate to 2 and give 20.
    constexpr int32_t kSpacing = kTapeLabelStep * 5 / 2;
    const int32_t column = int32_t(x) - kTapeLabelOrigin;
    // Rounds to the nearest label. The extra kSpacing, taken off again by the - 1, keeps the
    // dividend positive for the columns left of the origin, where division would otherwise
    // truncate towards zero. At x = 57 the column is 50, (50 + 12 + 25) / 25 - 1 is 2, and the
    // label is 20.
    const int32_t nearest = (column + kSpacing / 2 + kSpacing) / kSpacing - 1;
    const int32_t value = nearest * kTapeLabelStep;
    if (value < 0 || value > kTapeLastLabel)
        return false;
    const std::string label = std::to_string(value);
    // A digit takes 8 texels with its gap, less the gap after the last one: 15 for "20" and 23 for
    // "150", which still fits the spacing of 25.
    const int32_t labelWidth = int32_t(label.size()) * (kTapeDigitWidth + 1) - 1;
    // Texels from the label's left edge. For "20" at x = 57 this is 0 + 7, the gap between the two
    // digits, so that texel is clear.
    const int32_t inside = column - nearest * kSpacing + labelWidth / 2;
    if (inside < 0 || inside >= labelWidth || inside % (kTapeDigitWidth + 1) == kTapeDigitWidth)
        return false;
    const uint32_t digit = uint32_t(label[size_t(inside / (kTapeDigitWidth + 1))] - '0');
    return NarrowDigitLit(digit, uint32_t(inside % (kTapeDigitWidth + 1)), y);
}

uint32_t Argb(float alpha, uint32_t rgb)
{
    // Alpha is clamped before it is scaled, so it cannot spill out of its byte: 0.5 gives 127.5,
    // rounded to 128. The mask drops whatever lies above the colour's 24 bits.
    return uint32_t(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f)) << 24 | (rgb & 0xFFFFFFu);
}

/// Distance of the texel's centre from the centre of a side-long square, in halves of the side.
float Radius(uint32_t x, uint32_t y, uint32_t side)
{
    const float half = float(side) * 0.5f;
    const float dx = (float(x) + 0.5f - half) / half;
    const float dy = (float(y) + 0.5f - half) / half;
    return std::sqrt(dx * dx + dy * dy);
}

bool ReadSource(const fs::path& path, std::string& text, std::string& error)
{
    // Binary mode hands the parser the line endings as they are stored.
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot read " + path.string();
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

// The name lookup handed to OverlayFileWriter::Parse.
int PictureIndexOf(const std::string& name)
{
    return PictureIndex(name);
}

// These three arrays are indexed by the same language number (English, French, German) and must
// keep equal lengths, because BuildTextTable checks against this one alone.
constexpr std::array<const char16_t*, 3> kSpeedUnits = {u"MPH", u"MI/H", u"MEILEN/H"};
constexpr std::array<const char16_t*, 3> kNoticeTexts = {u"SAVING", u"SAUVEGARDE", u"SPEICHERN"};
constexpr std::array<const char16_t*, 3> kRetryTexts = {u"Retry? %d", u"Recommencer ? %d", u"Nochmal? %d"};
} // namespace

int PictureIndex(const std::string& name)
{
    for (size_t i = 0; i < kPictureNames.size(); ++i)
        if (name == kPictureNames[i])
            return int(i);
    return -1;
}

void PictureSize(EPicture picture, uint32_t& width, uint32_t& height)
{
    // PictureTexel has these sizes written into its own formulas, such as the fade over 64 texels,
    // so a size changes in both places.
    switch (picture)
    {
    case EPicture_Digits:
        width = 128;
        height = 32;
        return;
    case EPicture_Tape:
        width = kTapeWidth;
        height = kTapeHeight;
        return;
    case EPicture_FlashSide:
        width = 64;
        height = 8;
        return;
    case EPicture_FlashEdge:
        width = 8;
        height = 64;
        return;
    default:
        width = 32;
        height = 32;
        return;
    }
}

uint32_t PictureTexel(EPicture picture, uint32_t x, uint32_t y)
{
    switch (picture)
    {
    case EPicture_Digits:
    {
        // Column d holds digit d in the lower row and the digit after it in the upper row, so
        // that a window half the height rolls from one to the next.
        const uint32_t column = x / 11;
        // Ten cells of 11 texels fill 110 of the 128 columns; the eleventh texel of a cell and all
        // from x = 110 on are clear.
        const uint32_t inside = x % 11;
        if (column > 9 || inside >= 10)
            return kClear;
        // In column 9 the upper row wraps to 0, so the roll from 9 to 0 looks like the others.
        const uint32_t digit = y >= 16 ? column : (column + 1) % 10;
        return DigitLit(digit, inside, y % 16) ? kWhite : kClear;
    }
    case EPicture_Segment:
    case EPicture_White:
        return kWhite;
    case EPicture_Frame:
        return x < 2 || y < 2 || x >= 30 || y >= 30 ? kWhite : kClear;
    case EPicture_Ring:
    {
        const float r = Radius(x, y, 32);
        return r > 0.86f && r <= 1.0f ? kWhite : kClear;
    }
    case EPicture_Compass:
    {
        const float r = Radius(x, y, 32);
        if (r > 1.0f)
            return kClear;
        // An "N": two uprights and the diagonal between them.
        const bool letter = y >= 8 && y < 24 &&
                            ((x >= 10 && x < 13) || (x >= 19 && x < 22) || (int(x) - 10 >= int(y) - 9 && int(x) - 10 <= int(y) - 6));
        return letter ? kWhite : Argb(0.6f, 0x202020);
    }
    case EPicture_Arrow:
    {
        // A triangle pointing up, from the top centre to the bottom corners.
        const float half = (float(y) + 0.5f) * 0.5f;
        // Both sides are measured at texel centres. The bottom row allows 15.75 and is lit across
        // all 32 texels; the top row allows 0.25, less than the nearest centre's 0.5, and stays
        // empty.
        const float dx = std::fabs(float(x) + 0.5f - 16.0f);
        return dx <= half ? kWhite : kClear;
    }
    case EPicture_FlashSide:
        // Opaque at x = 0, down to 1/64 at x = 63.
        return Argb(1.0f - float(x) / 64.0f, 0xFF2020);
    case EPicture_FlashEdge:
        return Argb(1.0f - float(y) / 64.0f, 0xFF2020);
    case EPicture_Marker:
    {
        const bool edge = x < 3 || y < 3 || x >= 29 || y >= 29;
        const bool corner = (x < 10 || x >= 22) && (y < 10 || y >= 22);
        // The border cut down to its corners: four L shapes, with columns and rows 10 to 21 left
        // open between them.
        return edge && corner ? kWhite : kClear;
    }
    case EPicture_Panel:
        return Argb(0.5f, 0x101418);
    case EPicture_Tape:
        return TapeLit(x, y) ? kWhite : kClear;
    case EPicture_Lights:
        return Argb(1.0f, kLightColours[std::min<uint32_t>(x * 4 / 32, 3)]);
    case EPicture_Count:
        break;
    }
    return kClear;
}

bool BuildOverlayFile(const fs::path& sourceDir, int era, std::vector<uint8_t>& out, std::string& error)
{
    const fs::path path = sourceDir / "HUD" / (era == 0 ? "HUDTHEN.txt" : "HUDNOW.txt");
    std::string text;
    if (!ReadSource(path, text, error))
        return false;
    OverlayFileSource source;
    // The parser's message gets the path put in front; ReadSource's message already holds it.
    if (!OverlayFileWriter::Parse(text, &PictureIndexOf, source, error))
    {
        error = path.string() + ": " + error;
        return false;
    }
    out = OverlayFileWriter::Write(source);
    return true;
}

bool BuildPictureArchive(std::vector<uint8_t>& out, std::string& error)
{
    ModelBlockSpec spec;
    spec.m_containerId = kPictureGroup;
    spec.m_textureSet = true;
    for (int index = 0; index < EPicture_Count; ++index)
    {
        const EPicture picture = EPicture(index);
        uint32_t width = 0;
        uint32_t height = 0;
        PictureSize(picture, width, height);
        spec.m_textures.push_back(ModelBlockWriter::MakeArgbTexture(
            width, height, [picture](uint32_t x, uint32_t y) { return PictureTexel(picture, x, y); }));
        ModelMaterialSpec material;
        material.m_typeWord = kBlendedMaterialType;
        // Texture, material and list are added once per picture under the same index, so a
        // picture's enum value finds all three.
        material.m_textures.push_back(uint32_t(index));
        spec.m_materials.push_back(material);
        spec.m_lists.push_back({uint32_t(index), 1, ModelFormat::kListFlagNotCube, 0.0f});
    }
    std::vector<uint8_t> block;
    if (!ModelBlockWriter::Write(spec, block, error))
        return false;
    ChunkArchiveWriter inner(EChunkLayout_Image);
    if (!inner.AddEntry(ChunkKind::kModelDataN, uint8_t(ModelFormat::kModelDataNVersion), block.data(),
                        uint32_t(block.size()), "HudPictures"))
    {
        error = "cannot add the HUD pictures";
        return false;
    }
    std::vector<uint8_t> image;
    // The inner archive's image becomes the payload of the outer one, so the wrapping runs only
    // once the image has been written.
    return inner.Write(image, error) && DemoLevelData::WholeFileArchive(image, 1, "Hud", out, error);
}

bool BuildTextTable(size_t language, std::vector<uint8_t>& out, std::string& error)
{
    if (language >= kSpeedUnits.size())
    {
        error = "no demo language " + std::to_string(language);
        return false;
    }
    // The formats and the label text are the same in all languages; the unit, the notice and the
    // retry prompt come from the arrays above.
    const std::vector<StringTableEntry> entries = {
        {0, u""},
        {kNumericTextId, u"%s%d.%02d"},
        {kLabelTextId, u"%s"},
        {kSpeedUnitTextId, kSpeedUnits[language]},
        {4, kNoticeTexts[language]},
        {kRetryTextId, kRetryTexts[language]},
        {kRatioTextId, u"%d/%d"},
    };
    return StringTableWriter::Write(entries, out, error);
}
}
