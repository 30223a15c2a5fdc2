/*
 * Runs two commands that share the handling file format. The handling command takes a preset
 * block, lays an optional file over it and prints each stored word. The vehicle command looks at
 * the first word of its file: a handling image has its entries listed as they stand, and anything
 * else must be a chunk archive, whose models are collected, all checked and then printed. Refusals
 * go to stderr through one helper that answers exit code 1, while bad usage answers 2 without a
 * message.
 */
#include "tools/VehicleCommand.h"

#include "core/files/ChunkArchive.h"
#include "core/files/FourCC.h"
#include "tools/CommandFiles.h"
#include "vehicle_use/VehicleSeats.h"
#include "vehicles/VehicleDefaultHandling.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleHandlingFile.h"
#include "vehicles/VehicleModelResource.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

const char* const kHandlingUsage =
    "  handling CLASS [FILE]  print the 293 handling values of a class (0-13, A, B) with FILE applied\n";
const char* const kVehicleUsage =
    "  vehicle FILE           print a handling file's entries, or the vehicle models of an archive\n";

namespace
{
/// The seat types that may have a seat point node, and the kind of those nodes.
constexpr int32_t kLastSeatType = 8;
constexpr uint16_t kSeatPointKind = 3;
constexpr uint64_t kMaxArchiveBytes = uint64_t(1) << 30;
constexpr uint32_t kModelTag = fourCC("UPVH");

int Refuse(const char* command, const std::string& file, const std::string& what)
{
    std::fprintf(stderr, "tamsol-data %s: %s: %s\n", command, file.c_str(), what.c_str());
    return 1;
}

/// The block a class (or reference block) starts from; false for a name that is none of them.
bool StartingBlock(const char* name, HandlingBlock& out)
{
    // The match is exact, so a lower-case "a" falls through to the number parser and is refused
    // there.
    if (std::strcmp(name, "A") == 0 || std::strcmp(name, "B") == 0)
    {
        out = HandlingPresetBlock(name[0] == 'A' ? EHandlingPreset_ReferenceA : EHandlingPreset_ReferenceB);
        return true;
    }
    char* end = nullptr;
    const long vehicleClass = std::strtol(name, &end, 10);
    // The whole argument must be a number: "12x" stops at the x, and an empty argument leaves end
    // at name. A number too large for long comes back as LONG_MAX or LONG_MIN and fails the range
    // test. On false, out is left unwritten.
    if (end == name || *end != '\0' || vehicleClass < 0 || vehicleClass > 13)
        return false;
    out = VehicleDefinition::GetClassPreset(VehicleClass(vehicleClass));
    return true;
}

// The word is printed as raw bits for each index, and a second time as a number only where the
// index is of float type. Copying the bytes reinterprets the bits without converting them:
// 0x3F800000 prints as 1. Nine significant digits are enough to get the same 32-bit float back.
void PrintValue(int32_t index, uint32_t word)
{
    std::printf("%d\t0x%08X", index, word);
    if (HandlingValueType(index) == EHandlingValueType_Float)
    {
        float value = 0.0f;
        std::memcpy(&value, &word, sizeof value);
        std::printf("\t%.9g", double(value));
    }
    std::printf("\n");
}

// The caller must make sure that at + 4 does not pass the end, as nothing is checked here. The
// copy lets at be unaligned and reads the word in the host's byte order.
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    return word;
}

/// The entries of a handling image in the order the game applies them.
void PrintImageEntries(const std::vector<uint8_t>& image)
{
    const uint32_t count = WordAt(image, 8);
    std::printf("handling image: %u entries counted\n", count);
    size_t at = VehicleHandlingFile::kHeaderBytes;
    // Both limits are needed: the count comes from the file and may promise more than the data
    // holds. A step is one tag, so a skipped word uses up one of the counted entries too.
    for (uint32_t step = 0; step < count && at + 4 <= image.size(); ++step)
    {
        const uint32_t tag = WordAt(image, at);
        if (tag == VehicleHandlingFile::kEndTag)
        {
            std::printf("end\n");
            return;
        }
        const uint32_t index = tag & VehicleHandlingFile::kIndexMask;
        if (index >= uint32_t(HandlingBlock::kCount))
        {
            std::printf("skipped word 0x%08X\n", tag);
            // An index outside the block has no value word behind it as far as this walk goes, so
            // only the tag's 4 bytes are passed and the next word is taken as a tag. A known index
            // moves on by 8, tag and value.
            at += 4;
            continue;
        }
        // A tag at the very end of the data, without its four value bytes, ends the listing before
        // the read could pass the end.
        if (at + 8 > image.size())
            break;
        const uint32_t word = WordAt(image, at + 4);
        float value = 0.0f;
        std::memcpy(&value, &word, sizeof value);
        std::printf("%u\t%.9g\t0x%08X\n", index, double(value), word);
        at += 8;
    }
}

// Expects data that RunVehicleCommand has already bound once with success; if binding fails here,
// nothing is printed. The first half prints the resource's own header and nodes, the second half
// what a definition works out from the same bytes.
void PrintModel(const uint8_t* data, size_t size)
{
    VehicleModelResource model;
    if (!model.Bind(data, size))
        return;
    const VehicleModelHeader& header = *model.GetHeader();
    // The model id is split into its low 12 bits and the 4 bits above them: 0x2015 prints as index
    // 21, variant 2.
    std::printf("model 0x%04X (index %u, variant %u) version %u nodes %u transforms %u attach points %u parts %u "
                "node data %u\n",
                header.m_modelId, header.m_modelId & 0xFFF, (header.m_modelId >> 12) & 0xF, header.m_version,
                model.GetNodeCount(), header.m_transformCount, header.m_attachPointCount, header.m_partCount,
                header.m_nodeDataCount);
    for (uint32_t i = 0; i < model.GetNodeCount(); ++i)
    {
        const VehicleModelNode& node = model.GetNodes()[i];
        std::printf("node %u kind %u id %u subtree %u flags 0x%02X shapes %d transform %d attach %d part %d "
                    "pose %d render %u\n",
                    i, node.m_kind, node.m_id, node.m_subtreeSize, node.GetFlagByte(),
                    node.m_shapeSet == VehicleModelNode::kNoShapeSet ? -1 : int(node.m_shapeSet), node.m_transform,
                    node.m_attachPoint, node.m_part, node.m_nodeData, node.m_renderModel);
    }
    const auto definition = std::make_unique<VehicleDefinition>();
    (void)definition->Initialise(data, size);
    for (int32_t i = 0; i < VehicleDefinition::kWheelCount; ++i)
    {
        // Absent wheels are left out but the numbering is kept, so the printed wheel numbers can
        // have gaps.
        if (!definition->IsWheelPresent(i))
            continue;
        const VehicleDefinition::Wheel& wheel = definition->GetWheel(i);
        std::printf("wheel %d mount %.9g %.9g %.9g radius %.9g width %.9g\n", i, double(wheel.m_mount.x),
                    double(wheel.m_mount.y), double(wheel.m_mount.z), double(wheel.m_radius), double(wheel.m_width));
    }
    const Vector4& box = definition->GetBoxSize();
    std::printf("box %.9g %.9g %.9g top %.9g\n", double(box.x), double(box.y), double(box.z),
                double(definition->GetBoxTop()));
    std::printf("rest height %.9g\n", double(definition->GetRestHeight(false)));
    std::printf("layout %d set %d\n", int(definition->GetLayoutId()), int(SeatAnimationSet(definition.get())));
    for (int32_t seat = 0; seat <= kLastSeatType; ++seat)
    {
        const int32_t node = GetSeatPointNode(seat);
        // A seat needs both a node id for its type and a node of that kind and id in this model.
        // The sign test must come first, because a negative id cast to uint16_t would turn into a
        // large valid-looking one, -1 into 65535.
        if (node < 0 || definition->FindNode(kSeatPointKind, uint16_t(node)) < 0)
            continue;
        const Vector4 point = GetSeatPoint(seat, definition.get());
        std::printf("seat %d point %.9g %.9g %.9g\n", int(seat), double(point.x), double(point.y), double(point.z));
    }
}

/// Collects the models among an archive's entries and those of the inner archives it holds.
void FindModels(const ChunkArchive& archive, bool descend, std::vector<DataBounds>& out)
{
    // Models are collected in entry order, with those of an inner archive at the place of the
    // entry that holds them. The recursive call passes false for descend, so the search goes one
    // level down and no further.
    for (uint32_t i = 0; i < archive.EntryCount(); ++i)
    {
        const DataBounds entry = archive.EntryBounds(i);
        if (archive.EntryTag(i) == kModelTag)
        {
            out.push_back(entry);
            continue;
        }
        ChunkArchive inner;
        // Most entry kinds need not be archives, so a failed attach is no error: the entry is
        // passed over. The empty test runs first and keeps empty entries away from AttachImage.
        if (descend && !entry.IsEmpty() && inner.AttachImage(entry.Data(), entry.Size()))
            FindModels(inner, false, out);
    }
}
} // namespace

int RunHandlingCommand(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
        return 2;
    HandlingBlock block;
    // An unknown class is bad usage and answers 2; only trouble with the file answers 1.
    if (!StartingBlock(argv[2], block))
        return 2;
    if (argc == 4)
    {
        const std::string file = argv[3];
        std::vector<uint8_t> bytes;
        std::string error;
        if (!ReadWholeFile(file, VehicleHandlingFile::kMaxFileBytes, bytes, error))
            return Refuse("handling", file, error);
        // The file is read into the block that already holds the preset, so the order matters:
        // choosing the preset afterwards would wipe out the file's values.
        if (!VehicleHandlingFile::ReadImage(block, bytes.data(), bytes.size()))
            return Refuse("handling", file, "not a handling image (\"KVO3\")");
    }
    for (int32_t i = 0; i < HandlingBlock::kCount; ++i)
        PrintValue(i, block.GetWord(i));
    return 0;
}

int RunVehicleCommand(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string file = argv[2];
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(file, kMaxArchiveBytes, bytes, error))
        return Refuse("vehicle", file, error);
    // The size test guards the read of the first word, so a file shorter than the header goes on
    // to the archive check instead.
    if (bytes.size() >= VehicleHandlingFile::kHeaderBytes && WordAt(bytes, 0) == VehicleHandlingFile::kMagic)
    {
        PrintImageEntries(bytes);
        return 0;
    }
    ChunkArchive archive;
    if (!archive.AttachImage(bytes.data(), bytes.size()))
        return Refuse("vehicle", file, "neither a handling file nor a chunk archive");
    std::vector<DataBounds> models;
    FindModels(archive, true, models);
    if (models.empty())
        return Refuse("vehicle", file, "holds no vehicle model (\"UPVH\")");
    // All models are bound once before the first is printed. If the third of three is damaged, the
    // command refuses the file without having listed the other two. The number in the message
    // counts from 0 in the order of collection.
    for (size_t i = 0; i < models.size(); ++i)
    {
        VehicleModelResource model;
        if (!model.Bind(models[i].Data(), size_t(models[i].Size())))
            return Refuse("vehicle", file,
                          "vehicle model " + std::to_string(i) + " holds counts, offsets or subtrees outside its data");
    }
    for (const DataBounds& model : models)
        PrintModel(model.Data(), size_t(model.Size()));
    return 0;
}
