/*
 * Builds spool packages in memory as nested chunk archives. Each package builder wraps its content
 * in inner archives with ImageOf, collects these as assets in a PackageSpec, sets the loader
 * counts and hands the spec to BuildPackage. BuildPackage runs Layout twice, because the index
 * must state buffer sizes that can only be read from a finished archive. Asset order ties the
 * steps together: the asset at position i is described by index record i and stored as package
 * entry i + 1. Failures return false up the chain, with the reason in the error string.
 */
#include "tools/content/DemoSpoolData.h"

#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/files/ChunkKinds.h"
#include "core/files/FourCC.h"
#include "render/resources/ModelFormat.h"
#include "tools/content/DemoCharacterModels.h"
#include "tools/content/DemoModelData.h"
#include "tools/content/DemoSoundData.h"
#include "tools/content/DemoTextData.h"
#include "tools/content/DemoVehicleData.h"
#include "tools/content/ModelBlockWriter.h"
#include "world/Spooling/TextTableChunkManager.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <initializer_list>

namespace DemoSpoolData
{
namespace
{
constexpr uint32_t kIndexTag = fourCC("SSIC");
constexpr uint32_t kListTag = fourCC("SSLP");
constexpr uint32_t kEstimateTag = fourCC("MRRD");
constexpr uint32_t kAssetTag = fourCC("SPAS");
constexpr uint32_t kTextTag = fourCC("LOCT");
constexpr uint32_t kVehicleBankTag = fourCC("SSBK");
constexpr uint32_t kSpeechTag = fourCC("SGSB");
constexpr uint32_t kVehicleModelTag = fourCC("UPVH");
constexpr uint32_t kModelTableTag = fourCC("VSCT");
constexpr uint32_t kHandlingBlobTag = fourCC("VO3K");
// Used for the entries written here, except the model data, which takes its version from
// ModelFormat, and the vehicle bank, which is written as 0.
constexpr uint8_t kVersion = 1;
constexpr uint32_t kHeaderBytes = 28;
// One record is a 16-bit id, a 16-bit entry number, the group byte and a byte left zero.
constexpr uint32_t kRecordBytes = 6;

// Writes the value in the host's byte order. The caller must already have sized the vector to hold
// offset + sizeof value. Copying bytes avoids any alignment demand on the offset.
template <typename T>
void Put(std::vector<uint8_t>& bytes, uint32_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

/// The index with the groups' buffer sizes.
std::vector<uint8_t> IndexBytes(const PackageSpec& spec, const uint32_t (&bufferSizes)[2])
{
    // Two assets give 28 + 2 * 6 = 40 bytes. The zero fill matters, since the header and record
    // bytes not set below are written as zero.
    std::vector<uint8_t> bytes(kHeaderBytes + kRecordBytes * spec.m_assets.size(), 0);
    Put<uint16_t>(bytes, 2, uint16_t(spec.m_assets.size()));
    Put<uint32_t>(bytes, 8, bufferSizes[0]);
    Put<uint32_t>(bytes, 12, bufferSizes[1]);
    bytes[24] = spec.m_loaderCount[0];
    bytes[25] = spec.m_loaderCount[1];
    for (size_t i = 0; i < spec.m_assets.size(); ++i)
    {
        // For the second asset (i = 1) the record starts at 28 + 6 = 34: its id goes to 34, entry
        // number 2 to 36 and its group to 38.
        const uint32_t at = kHeaderBytes + kRecordBytes * uint32_t(i);
        Put<uint16_t>(bytes, at, spec.m_assets[i].m_id);
        Put<uint16_t>(bytes, at + 2, uint16_t(i + 1)); // the assets follow the index entry
        bytes[at + 4] = spec.m_assets[i].m_group;
    }
    return bytes;
}

// Writes one complete package with the buffer sizes it is given. The sizes change only values
// inside the index, never its length, which is what lets BuildPackage call this first with zeros.
bool Layout(const PackageSpec& spec, const uint32_t (&bufferSizes)[2], std::vector<uint8_t>& out, std::string& error)
{
    ChunkArchiveWriter index(EChunkLayout_Image);
    const std::vector<uint8_t> list = IndexBytes(spec, bufferSizes);
    if (!index.AddEntry(kListTag, kVersion, list.data(), uint32_t(list.size()), "Index"))
    {
        error = "cannot add the index";
        return false;
    }
    // An empty table adds no entry at all, rather than an entry of zero length.
    if (!spec.m_estimates.empty() && !index.AddEntry(kEstimateTag, kVersion, spec.m_estimates.data(),
                                                     uint32_t(spec.m_estimates.size()), "Estimates"))
    {
        error = "cannot add the load estimates";
        return false;
    }
    for (const auto& [tag, data] : spec.m_indexEntries)
    {
        if (!index.AddEntry(tag, kVersion, data.data(), uint32_t(data.size()), "IndexData"))
        {
            error = "cannot add an entry beside the index";
            return false;
        }
    }
    std::vector<uint8_t> indexImage;
    if (!index.Write(indexImage, error))
        return false;
    // The finished index archive becomes a single entry of the outer one. It has to be added
    // first, because the records number the assets from 1.
    ChunkArchiveWriter package(EChunkLayout_Streamed);
    if (!package.AddEntry(kIndexTag, kVersion, indexImage.data(), uint32_t(indexImage.size()), "SSIC"))
    {
        error = "cannot add the index entry";
        return false;
    }
    // Must walk the assets in the same order as IndexBytes, or the entry numbers in the records
    // would point at the wrong assets.
    for (const Asset& asset : spec.m_assets)
    {
        const std::string name = "Asset " + std::to_string(asset.m_id);
        if (!package.AddEntry(kAssetTag, kVersion, asset.m_image.data(), uint32_t(asset.m_image.size()), name))
        {
            error = "cannot add " + name;
            return false;
        }
    }
    return package.Write(out, error);
}

/// One entry of an inner archive.
struct InnerEntry
{
    uint32_t m_tag;
    uint8_t m_version;
    // Not owned: the vector has to live until ImageOf returns. The callers point at locals that
    // outlast the call.
    const std::vector<uint8_t>* m_data;
    const char* m_name;
};

// Packs the entries into one archive in the order listed; this becomes the image of an asset.
bool ImageOf(std::initializer_list<InnerEntry> entries, std::vector<uint8_t>& out, std::string& error)
{
    ChunkArchiveWriter writer(EChunkLayout_Image);
    for (const InnerEntry& entry : entries)
    {
        if (!writer.AddEntry(entry.m_tag, entry.m_version, entry.m_data->data(), uint32_t(entry.m_data->size()),
                             entry.m_name))
        {
            error = std::string("cannot add ") + entry.m_name;
            return false;
        }
    }
    return writer.Write(out, error);
}

// Shorthand for an asset that holds a single entry.
bool ImageOf(uint32_t tag, uint8_t version, const std::vector<uint8_t>& data, const char* name,
             std::vector<uint8_t>& out, std::string& error)
{
    return ImageOf({InnerEntry{tag, version, &data, name}}, out, error);
}
} // namespace

bool BuildPackage(const PackageSpec& spec, std::vector<uint8_t>& out, std::string& error)
{
    // Laid out once to learn the buffers the assets need, then again with them: the index is the
    // same size both times, so the entries stay where they were.
    const uint32_t none[2] = {0, 0};
    std::vector<uint8_t> first;
    if (!Layout(spec, none, first, error))
        return false;
    ChunkArchive archive;
    // The vector behind the archive stays alive and unchanged until the archive is closed below.
    if (!archive.AttachImage(first.data(), first.size()))
    {
        error = "the package's first layout does not read back";
        return false;
    }
    uint32_t sizes[2] = {0, 0};
    for (size_t i = 0; i < spec.m_assets.size(); ++i)
    {
        const uint8_t group = spec.m_assets[i].m_group;
        // Checked before the group is used as an index, since there are only two sizes to fill.
        if (group > 1)
        {
            error = "an asset's loader group is neither 0 nor 1";
            return false;
        }
        // Entry 0 is the index, hence i + 1. If two assets of group 0 need 4096 and 6144 bytes,
        // the group ends with 6144; a group without assets keeps 0.
        sizes[group] = std::max(sizes[group], archive.EntryBufferSize(uint32_t(i + 1)));
    }
    archive.Close();
    return Layout(spec, sizes, out, error);
}

bool BuildCharacterPackage(std::vector<uint8_t>& out, std::string& error)
{
    // Each asset is the skinned model of its character type.
    PackageSpec spec;
    for (const uint16_t id :
         {kCharacterIdsNow[0], kCharacterIdsNow[1], kCharacterIdsThen[0], kCharacterIdsThen[1],
          kPoliceCharacterIdsNow[0], kPoliceCharacterIdsNow[1], kPoliceCharacterIdsThen[0], kPoliceCharacterIdsThen[1]})
    {
        ModelBlockSpec model;
        std::vector<uint8_t> block;
        if (!DemoCharacterModels::CharacterModel(id, model, error) || !ModelBlockWriter::Write(model, block, error))
            return false;
        std::vector<uint8_t> image;
        if (!ImageOf({InnerEntry{ChunkKind::kModelDataN, uint8_t(ModelFormat::kModelDataNVersion), &block,
                                 kCharacterModelName}},
                     image, error))
            return false;
        spec.m_assets.push_back(Asset{id, 0, image});
    }
    // Two ids from each of four lists make eight assets, so group 0 gets eight loaders, one for
    // each character. Group 1 has no assets and keeps its count of 0.
    spec.m_loaderCount[0] = uint8_t(spec.m_assets.size());
    return BuildPackage(spec, out, error);
}

bool BuildVehiclePackage(std::vector<uint8_t>& out, std::string& error)
{
    // Built once before the loop, because the entry for vehicle 11 refers to this vector by
    // pointer.
    std::vector<uint8_t> bank;
    if (!DemoSoundData::BuildVehicleBank(bank, error))
        return false;
    // Each vehicle is its render model and its vehicle model; vehicle 11 also carries its sound bank.
    PackageSpec spec;
    for (const uint16_t id : DemoVehicleData::kPackagedVehicles)
    {
        std::vector<uint8_t> block;
        if (!ModelBlockWriter::Write(DemoVehicleData::PackagedRenderModel(id), block, error))
            return false;
        const InnerEntry model{ChunkKind::kModelDataN, uint8_t(ModelFormat::kModelDataNVersion), &block,
                               DemoModelData::kCarName};
        const std::vector<uint8_t> vehicle = WriteVehicleModel(DemoVehicleData::PackagedVehicleModel(id));
        // The row's name labels the entry, so every id in kPackagedVehicles needs a row that
        // FindRow can return.
        const InnerEntry vehicleModel{kVehicleModelTag, kVersion, &vehicle, DemoVehicleData::FindRow(id)->m_name};
        std::vector<uint8_t> image;
        const bool built =
            id == kVehicleIdNow
                ? ImageOf({model, vehicleModel, InnerEntry{kVehicleBankTag, 0, &bank, "VehicleBank"}}, image, error)
                : ImageOf({model, vehicleModel}, image, error);
        if (!built)
            return false;
        spec.m_assets.push_back(Asset{id, 0, image});
    }
    // The model table and the handling blobs lie beside the index, loaded while the package is open.
    spec.m_indexEntries.emplace_back(kModelTableTag, DemoVehicleData::BuildModelTable());
    spec.m_indexEntries.emplace_back(kHandlingBlobTag,
                                     DemoVehicleData::BuildHandlingBlob(DemoVehicleData::kBlobHandlingCar));
    // One loader for each vehicle, so that all of them can be resident at once.
    spec.m_loaderCount[0] = uint8_t(std::size(DemoVehicleData::kPackagedVehicles));
    return BuildPackage(spec, out, error);
}

bool BuildAudioPackage(std::vector<uint8_t>& out, std::string& error)
{
    // One streamed speech bank, asked for by its bank id.
    std::vector<uint8_t> speech;
    std::vector<uint8_t> image;
    // The speech data must exist before it can be wrapped; the short circuit skips the wrapping
    // when building it fails, leaving that first error in place.
    if (!DemoSoundData::BuildSpeechBank(speech, error) ||
        !ImageOf(kSpeechTag, kVersion, speech, "Speech", image, error))
        return false;
    PackageSpec spec;
    spec.m_assets.push_back(Asset{kSpeechBankId, 0, image});
    spec.m_loaderCount[0] = 1;
    return BuildPackage(spec, out, error);
}

bool BuildTextPackage(const std::vector<std::pair<uint16_t, std::vector<uint8_t>>>& tables, std::vector<uint8_t>& out,
                      std::string& error)
{
    // Each table: its 16-bit key, then the string table.
    std::vector<uint8_t> general;
    if (!DemoTextData::BuildStringTable(0, general, error))
        return false;
    // Pairs keys with pointers, so the caller's tables are not copied here. The general table
    // comes first and therefore becomes package entry 1.
    std::vector<std::pair<uint16_t, const std::vector<uint8_t>*>> keyed = {{kTextTableId, &general}};
    for (const auto& [key, table] : tables)
        keyed.emplace_back(key, &table);
    PackageSpec spec;
    for (const auto& [key, table] : keyed)
    {
        // The key takes the first two bytes and the table follows directly: a table of 100 bytes
        // gives 102 bytes of data. The same key also serves as the asset's id in the index.
        std::vector<uint8_t> data(sizeof key + table->size(), 0);
        std::memcpy(data.data(), &key, sizeof key);
        std::copy(table->begin(), table->end(), data.begin() + sizeof key);
        std::vector<uint8_t> image;
        if (!ImageOf(kTextTag, kVersion, data, "MissionText", image, error))
            return false;
        spec.m_assets.push_back(Asset{key, 0, image});
    }
    // The game has six text handlers and the package's own index loader holds one: a loader past
    // the other five would get none, and whatever table it loaded would be lost. Five tables
    // resident at once are the general one, the base mission's and the mission being played.
    spec.m_loaderCount[0] =
        uint8_t(std::min<size_t>(spec.m_assets.size(), size_t(TextTableChunkManager::kEntries - 1)));
    return BuildPackage(spec, out, error);
}
} // namespace DemoSpoolData
