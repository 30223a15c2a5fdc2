/*
 * Serves three commands that print what the game's own readers make of a file. The mood list and
 * the lighting file are text: their bytes are put into a MemoryConfigFiles under one fixed name,
 * and the readers load that name while a ConfigFilesScope is open. The sky file is a chunk archive
 * and takes a separate path, through a search for its entry and SkyDomeData::Read.
 */
#include "tools/MoodCommand.h"

#include "tools/CommandFiles.h"

#include "core/files/ChunkArchive.h"
#include "core/files/ConfigTokenizer.h"
#include "core/files/MemoryConfigFiles.h"
#include "effects/world/LightingSettings.h"
#include "effects/world/MoodTimeOfDay.h"
#include "effects/world/SkyDomeData.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

const char* const kMoodUsage = "  moods FILE             print a mood list's starting hour, rate and moods\n"
                               "  lighting FILE          print the 55 values of a mood's lighting file\n"
                               "  sky FILE               print a sky file's dome counts, version and rectangles\n";

namespace
{
// 1 MiB for the text files, and 64 MiB below for a sky file.
constexpr uint64_t kMaxTextBytes = uint64_t(1) << 20;
constexpr uint64_t kMaxFileBytes = uint64_t(1) << 26;
// The name RunMoodCommand stores the text under and both printers load it by. All three uses have
// to agree, or the readers would ask for a file that is not held.
constexpr const char* kHeldName = "COMMAND:FILE.TXT";

int Refuse(const char* command, const std::string& file, const std::string& what)
{
    std::fprintf(stderr, "tamsol-data %s: %s: %s\n", command, file.c_str(), what.c_str());
    return 1;
}

// Initialise gets a name rather than the text, so this relies on the caller having added the file
// and opened the scope.
int PrintMoods(MemoryConfigFiles& files)
{
    (void)files;
    MoodTimeOfDay time;
    time.Initialise(kHeldName);
    std::printf("start hour %d rate %g moods %d\n", time.GetStartHour(), double(time.GetRate()), time.GetMoodCount());
    for (int32_t i = 0; i < time.GetMoodCount(); ++i)
        std::printf("mood %d \"%s\" start %d file \"%s\"\n", i, time.GetMood(i).m_name, time.GetMood(i).m_startHour,
                    time.GetMoodFile(i));
    return 0;
}

int PrintLighting()
{
    ConfigTokenizer text;
    (void)text.LoadFile(kHeldName);
    LightingSettings record;
    record.ParseKeys(text);
    for (int key = 0; key < LightingSettings::kKeyCount; ++key)
    {
        float values[4] = {};
        // A key has between one and four values to print as GetKeyValue reports; the count it
        // answers, not the size of the array, sets how many appear on the line.
        const int count = record.GetKeyValue(key, values);
        std::printf("%s", LightingSettings::GetKeyName(key));
        for (int i = 0; i < count; ++i)
            std::printf(" %g", double(values[i]));
        std::printf("\n");
    }
    return 0;
}

/// The first "SPDT" entry of the archive, or of an archive held in one of its entries.
bool FindSkyEntry(const ChunkArchive& archive, DataBounds& out, uint8_t& version, int depth)
{
    // Entries are taken in order and each is searched before the next: a match inside entry 0 wins
    // over a direct match at entry 1.
    for (uint32_t i = 0; i < archive.EntryCount(); ++i)
    {
        const DataBounds entry = archive.EntryBounds(i);
        if (entry.IsEmpty())
            continue;
        if (archive.EntryTag(i) == SkyDomeData::kTag)
        {
            out = entry;
            version = archive.EntryVersion(i);
            return true;
        }
        ChunkArchive inner;
        // depth is 0 for the file's archive and 1 for one held in it, so the search goes down one
        // level and no further. An entry that is no archive is simply passed over.
        if (depth == 0 && inner.AttachImage(entry.Data(), entry.Size()) && FindSkyEntry(inner, out, version, 1))
            return true;
    }
    return false;
}

int PrintSky(const std::string& file, const std::vector<uint8_t>& bytes)
{
    ChunkArchive archive;
    if (!archive.AttachImage(bytes.data(), bytes.size()))
        return Refuse("sky", file, "not an unpacked chunk archive");
    DataBounds entry;
    uint8_t version = 0;
    if (!FindSkyEntry(archive, entry, version, 0))
        return Refuse("sky", file, "holds no \"SPDT\" entry");
    SkyDomeData sky;
    std::string reason;
    // The version comes from the archive's entry, not from the data, which is why FindSkyEntry
    // hands it back along with the bounds.
    if (!sky.Read(entry.Data(), entry.Size(), version, reason))
        return Refuse("sky", file, "the sky entry is refused: " + reason);
    std::printf("vertices %d colour sets %d clouds %d version %u\n", sky.GetVertexCount(), sky.GetColourSetCount(),
                sky.GetCloudCount(), unsigned(sky.GetVersion()));
    auto print = [](const char* what, int32_t index, const SkyRectangle& r) {
        std::printf("%s %d left %g top %g right %g bottom %g texture %d\n", what, index, double(r.m_left),
                    double(r.m_top), double(r.m_right), double(r.m_bottom), r.m_texture);
    };
    for (int32_t i = 0; i < sky.GetCloudCount(); ++i)
        print("cloud", i, sky.GetCloudRectangle(i));
    // Names by position: the order has to follow SkyDomeData::EExtra, and there must be one for
    // each of the kExtraRectangles.
    const char* const extras[] = {"sun", "sun glow", "moon", "moon glow"};
    for (int32_t i = 0; i < SkyDomeData::kExtraRectangles; ++i)
        print(extras[i], 0, sky.GetExtra(SkyDomeData::EExtra(i)));
    return 0;
}
} // namespace

int RunMoodCommand(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const char* const command = argv[1];
    const std::string file = argv[2];
    const bool sky = std::strcmp(command, "sky") == 0;
    std::vector<uint8_t> bytes;
    std::string error;
    // The command is told apart before reading because it sets the size limit as well as the path
    // taken afterwards.
    if (!ReadWholeFile(file, sky ? kMaxFileBytes : kMaxTextBytes, bytes, error))
        return Refuse(command, file, error);
    if (sky)
        return PrintSky(file, bytes);
    MemoryConfigFiles files;
    // Declared after files so that it is destroyed first; the scope holds a pointer to files and
    // must not outlast it.
    ConfigFilesScope scope(&files);
    files.Add(kHeldName, std::string(bytes.begin(), bytes.end()));
    // Any command other than "sky" and "moods" ends in PrintLighting, so a new one needs its own
    // branch.
    return std::strcmp(command, "moods") == 0 ? PrintMoods(files) : PrintLighting();
}
