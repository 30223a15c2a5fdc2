/*
 * Prints sound files of five kinds and writes sounds out as WAV files. RunSoundsCommand first
 * sorts out the --wav forms by argument count, then reads the file and picks a printer by its
 * first four bytes. Each printer builds its text first and writes it at the end, so a refused file
 * leaves nothing on standard output. ReadBank serves both the bank listing and WriteWav, and
 * PutWavHeader serves both WAV writers. Failures go through Refuse and give exit code 1; bad
 * arguments give 2.
 */
#include "tools/SoundsCommand.h"

#include "sound/BankImage.h"
#include "sound/GameSoundData.h"
#include "sound/game/CharacterPhraseFile.h"
#include "sound/game/SpeechQueue.h"
#include "sound/music/MusicFile.h"
#include "sound/vehicle/SurfaceSoundTables.h"
#include "sound/vehicle/VehicleSoundFile.h"
#include "sound/vehicle/VehicleSoundParamBlock.h"
#include "tools/CommandFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

const char* const kSoundsUsage =
    "  sounds FILE            print a sound bank file's banks and sounds, the game's sound rules with\n"
    "                         each era's speech banks, a vehicle sound file's banks and default\n"
    "                         block, a music file's header, or the characters' phrase file's voices\n"
    "                         and phrases\n"
    "  sounds FILE --wav BANK SOUND OUT\n"
    "                         write one sound of a bank file as a WAV file\n"
    "  sounds FILE --wav OUT  write a music file, decoded, as a WAV file\n";

namespace
{
// This is 256 MiB. Staying below 4 GiB is what lets the file's size be cast to uint32_t throughout
// without losing bits.
constexpr uint64_t kMaxFileBytes = 256u << 20;
constexpr int kGameDataBankListCapacity = 4096;

int Refuse(const std::string& file, const std::string& what)
{
    std::fprintf(stderr, "tamsol-data sounds: %s: %s\n", file.c_str(), what.c_str());
    return 1;
}

/// Appends a space and the number. (Appending in two steps keeps GCC 12's optimiser from seeing a
/// copy into a temporary that overlaps itself where `" " + std::to_string(n)` would make one.)
void AppendNumber(std::string& text, long long value)
{
    text += ' ';
    text += std::to_string(value);
}

// Reads four bytes in the host's byte order. A range past the end gives 0, so a file of three
// bytes can be handed in without a size check first. memcpy is used because the address need not
// be aligned.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value = 0;
    if (at + 4 <= bytes.size())
        std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

/// Bank i of the file with its sounds; false with the reason.
bool ReadBank(const std::vector<uint8_t>& file, uint32_t bank, BankImageSound (&sounds)[BankImage::kMaxSounds],
              int& count, uint32_t& start, std::string& why)
{
    uint32_t end = 0;
    if (!BankImage::ReadFileSpan(file.data(), bank, uint32_t(file.size()), start, end))
    {
        why = "bank " + std::to_string(bank) + " is reversed or past the end";
        return false;
    }
    // The count is cleared before the early way out: an empty bank answers true with no sounds and
    // leaves the array unfilled, so callers must go by count.
    count = 0;
    if (end == start)
        return true;   // a free place in the file: no sounds
    if (!BankImage::Parse(file.data() + start, end - start, sounds, count))
    {
        why = "bank " + std::to_string(bank) + " holds a damaged sound table";
        return false;
    }
    return true;
}

int PrintBankFile(const std::string& name, const std::vector<uint8_t>& file)
{
    uint32_t count = 0;
    // ReadFileCount gets no size, so the header's length is tested first, and a shorter file is
    // refused before the call is made.
    if (file.size() < BankImage::kFileHeaderBytes || !BankImage::ReadFileCount(file.data(), count))
        return Refuse(name, "not a sound bank file or too many banks for its header");
    std::string text = "BK31 banks " + std::to_string(count) + "\n";
    for (uint32_t bank = 0; bank < count; ++bank)
    {
        BankImageSound sounds[BankImage::kMaxSounds];
        int sound = 0;
        uint32_t start = 0;
        std::string why;
        if (!ReadBank(file, bank, sounds, sound, start, why))
            return Refuse(name, why);
        text += "bank " + std::to_string(bank) + " sounds " + std::to_string(sound) + "\n";
        for (int n = 0; n < sound; ++n)
        {
            // At their widest the seven numbers take 71 characters and the words around them 58,
            // so 160 holds the longest line.
            char line[160];
            std::snprintf(line, sizeof(line), "  sound %d rate %u frames %u channels %d flags 0x%02x priority %u loop %d\n",
                          n, unsigned(sounds[n].m_rate), sounds[n].Frames(), sounds[n].Channels(),
                          unsigned(sounds[n].m_flags), unsigned(sounds[n].m_priority), int(sounds[n].m_loop));
            text += line;
        }
    }
    std::fputs(text.c_str(), stdout);
    return 0;
}

/// The speech table's two halves: each era's six banks and its volume; false when the table lies
/// past the end.
bool AppendSpeechTable(const GameSoundData& data, std::string& text)
{
    // An offset of 0 stands for no table: the answer is true and nothing is added.
    const uint32_t offset = data.Word(SpeechQueue::kTableField);
    if (offset == 0)
        return true;
    // Both halves must fit. The sum is made in 64 bits because an offset near 2^32, 0xFFFFFFF0 for
    // instance, could wrap in 32 bits and pass as small.
    if (uint64_t(offset) + 2 * SpeechQueue::kHalfBytes > data.GetSize())
        return false;
    for (const auto& [era, half] : {std::pair<const char*, uint32_t>{"past", 0}, {"present", 1}})
    {
        const uint8_t* const bytes = data.GetImage() + offset + half * SpeechQueue::kHalfBytes;
        text += std::string("speech ") + era + " banks";
        for (int n = 0; n < SpeechQueue::kBanks; ++n)
        {
            // Banks are signed 16-bit values, so 0xFFFF prints as -1. They are copied out since
            // the table's offset need not be even.
            int16_t bank = -1;
            std::memcpy(&bank, bytes + 2 * n, 2);
            AppendNumber(text, bank);
        }
        // The volume byte is read as signed: 0xF6 prints as -10.
        text += " volume " + std::to_string(int(int8_t(bytes[SpeechQueue::kVolumeOffset]))) + "\n";
    }
    return true;
}

int PrintGameData(const std::string& name, const std::vector<uint8_t>& file)
{
    const GameSoundData data(file.data(), uint32_t(file.size()));
    if (!data.IsPresent())
        return Refuse(name, "shorter than the sound rules' header");
    std::string text = "GS33\n";
    text += "impact rules " + std::to_string(data.Word(GameSoundData::EField_ImpactCount)) + "\n";
    text += "sliding rules " + std::to_string(data.Word(GameSoundData::EField_SlidingCount)) + "\n";
    const struct
    {
        const char* m_name;
        GameSoundData::EField m_count;
        GameSoundData::EField m_offset;
    } lists[] = {{"resident", GameSoundData::EField_ResidentCount, GameSoundData::EField_ResidentBanks},
                 {"past", GameSoundData::EField_PastCount, GameSoundData::EField_PastBanks},
                 {"present", GameSoundData::EField_PresentCount, GameSoundData::EField_PresentBanks}};
    std::vector<uint16_t> slots(kGameDataBankListCapacity);
    for (const auto& list : lists)
    {
        uint32_t count = 0;
        if (!data.ReadBankList(list.m_count, list.m_offset, slots.data(), uint32_t(slots.size()), count))
            return Refuse(name, std::string("the ") + list.m_name + " bank list lies past the end");
        text += std::string(list.m_name) + " banks";
        for (uint32_t n = 0; n < count; ++n)
            AppendNumber(text, slots[n]);
        text += "\n";
    }
    SurfaceSoundTables tables;
    tables.Attach(data);
    // A table that Attach did not take up as the header describes it shows as a count that differs
    // from the header's own, and that refuses the file before either table is printed.
    if (tables.GetTableACount() != data.Word(SurfaceSoundTables::kTableACount) ||
        tables.GetTableBCount() != data.Word(SurfaceSoundTables::kTableBCount))
        return Refuse(name, "a tyre table lies past the end");
    text += "skid table " + std::to_string(tables.GetTableACount()) + " bank " + std::to_string(tables.TableABank()) +
            "\nrolling table " + std::to_string(tables.GetTableBCount()) + " bank " +
            std::to_string(tables.TableBBank()) + "\n";
    // The same comparison for the impact rules: the count in the header against the count that
    // data is ready to give. The loop below stays within the second, so GetImpactRule's answer is
    // not looked at.
    if (data.Word(GameSoundData::EField_ImpactCount) != data.GetImpactRuleCount())
        return Refuse(name, "the impact rules lie past the end");
    for (uint32_t n = 0; n < data.GetImpactRuleCount(); ++n)
    {
        GameSoundData::ImpactRule rule;
        (void)data.GetImpactRule(n, rule);
        char line[160];
        std::snprintf(line, sizeof(line), "impact %u bank %u sound %d volume %u pitch %g speeds %d-%d\n", n,
                      unsigned(rule.m_bank), int(rule.m_sound), unsigned(rule.m_volume), double(rule.m_pitch),
                      int(rule.m_lowestSpeed), int(rule.m_highestSpeed));
        text += line;
    }
    if (!AppendSpeechTable(data, text))
        return Refuse(name, "the speech table lies past the end");
    std::fputs(text.c_str(), stdout);
    return 0;
}

void PrintLayerSet(const VehicleSoundParamBlock& block, VehicleSoundParamBlock::EOffset set, const char* name,
                   std::string& text)
{
    char line[200];
    std::snprintf(line, sizeof(line), "set %s bank %d volume %g\n", name, int(block.GetLayerBank(set)),
                  double(block.GetLayerVolume(set)));
    text += line;
    // The list ends at the first negative sound, not at the last layer: sounds 5, 7, -1, 9 print
    // layers 0 and 1. The layer number is tested first, so that no layer past the end is asked
    // for.
    for (int layer = 0; layer < VehicleSoundParamBlock::kLayerCount && block.GetLayerSound(set, layer) >= 0; ++layer)
    {
        const VehicleSoundCurve curve = block.GetLayerCurve(set, layer);
        std::snprintf(line, sizeof(line), "  layer %d sound %d reference %g curve %g %g %g %g\n", layer,
                      int(block.GetLayerSound(set, layer)), double(curve.m_reference), double(curve.m_x[0]),
                      double(curve.m_x[1]), double(curve.m_x[2]), double(curve.m_x[3]));
        text += line;
    }
}

int PrintVehicleSounds(const std::string& name, const std::vector<uint8_t>& file)
{
    VehicleSoundFile read;
    // Read answers null when the file is accepted and the reason as text when it is not; the music
    // header's Read and the phrase table's Load work the same way.
    if (const char* why = read.Read(file.data(), uint32_t(file.size())); why != nullptr)
        return Refuse(name, why);
    std::string text = "VB10\nbanks";
    for (uint32_t n = 0; n < read.m_bankCount; ++n)
        AppendNumber(text, read.m_banks[n]);
    const VehicleSoundParamBlock block(read.m_defaultBlock);
    text += "\ndefault block model " + std::to_string(block.GetModelId()) + " tyre types " +
            std::to_string(block.GetTyreTypeMask()) + "\n";
    PrintLayerSet(block, VehicleSoundParamBlock::EOffset_SetA, "A", text);
    PrintLayerSet(block, VehicleSoundParamBlock::EOffset_SetB, "B", text);
    std::fputs(text.c_str(), stdout);
    return 0;
}

int PrintMusicFile(const std::string& name, const std::vector<uint8_t>& file)
{
    MusicFileHeader header;
    if (const char* why = header.Read(file.data(), uint32_t(file.size()), file.size()); why != nullptr)
        return Refuse(name, why);
    char text[240];
    std::snprintf(text, sizeof(text),
                  "XA30\ncodec %s channels %d rate %u\nquarter %u seconds %u bytes read %u bytes block %u\n"
                  "data %u bytes at %u, %u reads, %.2f seconds\n",
                  header.IsAdpcm() ? "ima-adpcm" : "pcm", header.Channels(), header.m_rate, header.m_seconds,
                  header.QuarterBytes(), header.m_bytesPerRead, header.m_blockBytes, header.m_dataLength,
                  header.m_dataStart, header.Reads(), header.Duration());
    std::fputs(text, stdout);
    return 0;
}

void PutWord(std::vector<uint8_t>& out, uint32_t value)
{
    // Lowest byte first whatever the host's order, as WAV needs: 0x12345678 is added as 78 56 34
    // 12.
    for (int n = 0; n < 4; ++n)
        out.push_back(uint8_t(value >> (8 * n)));
}

void PutHalf(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

bool ParseIndex(const char* text, uint32_t& out)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    // Refuses text without digits, text with something after them, and values above 100000, which
    // also takes in the largest value, given by strtoul on overflow. The minus sign needs its own
    // test because strtoul accepts it and wraps the number around. So "12" passes, while "", "12x"
    // and "-1" do not, and out is then left as it was.
    if (end == text || *end != '\0' || text[0] == '-' || value > 100000)
        return false;
    out = uint32_t(value);
    return true;
}

/// The 44-byte header of a 16-bit PCM WAV file.
void PutWavHeader(std::vector<uint8_t>& wav, uint32_t rate, int channels, uint32_t bytes)
{
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
    // This field counts the bytes after itself: 4 for WAVE, 8 + 16 for the format chunk and 8 for
    // the data chunk's head make 36, then come the samples.
    PutWord(wav, 36 + bytes);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutWord(wav, 16);
    PutHalf(wav, 1);   // PCM
    PutHalf(wav, uint16_t(channels));
    PutWord(wav, rate);
    // Bytes per second: 22050 stereo frames with 2 bytes a channel give 88200. The next field is
    // the size of one frame, 4 for stereo.
    PutWord(wav, rate * 2 * uint32_t(channels));
    PutHalf(wav, uint16_t(2 * channels));
    PutHalf(wav, 16);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    PutWord(wav, bytes);
}

/// A music file decoded read by read into one WAV file.
int WriteMusicWav(const std::string& name, const std::string& out)
{
    std::vector<uint8_t> file;
    std::string why;
    if (!ReadWholeFile(name, kMaxFileBytes, file, why))
        return Refuse(name, why);
    MusicFileHeader header;
    if (const char* refused = header.Read(file.data(), uint32_t(file.size()), file.size()); refused != nullptr)
        return Refuse(name, refused);
    std::vector<int16_t> quarter(header.QuarterBytes() / 2);
    std::vector<uint8_t> pcm;
    for (uint32_t read = 0; read < header.Reads(); ++read)
    {
        const uint32_t at = read * header.m_bytesPerRead;
        // The last read may be shorter than the others: with 2500 bytes of data and 1000 a read,
        // the third starts at 2000 and has 500 left.
        const uint32_t bytes = std::min(header.m_bytesPerRead, header.m_dataLength - at);
        header.DecodeRead(file.data() + header.m_dataStart + at, bytes, quarter.data());
        const auto* const decoded = reinterpret_cast<const uint8_t*>(quarter.data());
        // A full quarter is added even after a short read. The samples are copied in the host's
        // byte order, which matches a WAV file on a little-endian machine.
        pcm.insert(pcm.end(), decoded, decoded + header.QuarterBytes());
    }
    std::vector<uint8_t> wav;
    // The header states the length of the samples, so it is made after the decoding, when pcm has
    // its final size.
    PutWavHeader(wav, header.m_rate, header.Channels(), uint32_t(pcm.size()));
    wav.insert(wav.end(), pcm.begin(), pcm.end());
    if (!WriteWholeFile(out, wav.data(), wav.size()))
        return Refuse(out, "cannot be written");
    return 0;
}

int PrintPhraseFile(const std::string& name, const std::vector<uint8_t>& file)
{
    CharacterPhraseTable table;
    if (const char* reason = table.Load(file.data(), uint32_t(file.size())))
        return Refuse(name, reason);
    std::string text = "CS12\nphrase bytes " + std::to_string(table.GetPhraseBytes()) + "\nvoices " +
                       std::to_string(table.GetPageCount()) + "\n";
    for (uint32_t voice = 0; voice < table.GetPageCount(); ++voice)
        text += "voice " + std::to_string(voice) + " page " + std::to_string(table.GetPageOf(int32_t(voice))) + "\n";
    // Every phrase of every page must be a whole bank image inside the file.
    for (uint32_t voice = 0; voice < table.GetPageCount(); ++voice)
        for (int32_t category = 0; category < CharacterPhraseTable::kCategories; ++category)
            for (int32_t phrase = 0; phrase < CharacterPhraseTable::kPhrases; ++phrase)
            {
                uint32_t offset = 0;
                BankImageSound sounds[BankImage::kMaxSounds];
                int count = 0;
                // The order of the tests matters: offset comes from FindPhrase and must not be
                // used if that fails. A bank that parses but holds no sound is refused too.
                if (!table.FindPhrase(int32_t(voice), category, phrase, offset) ||
                    !BankImage::Parse(file.data() + offset, table.GetPhraseBytes(), sounds, count) || count == 0)
                    return Refuse(name, "voice " + std::to_string(voice) + " category " + std::to_string(category) +
                                            " phrase " + std::to_string(phrase) + " is not a whole sound");
            }
    text += "phrases " + std::to_string(table.GetPageCount() * CharacterPhraseTable::kCategories *
                                         CharacterPhraseTable::kPhrases) +
            " whole\n";
    std::fputs(text.c_str(), stdout);
    return 0;
}

int WriteWav(int argc, char** argv)
{
    uint32_t bank = 0;
    uint32_t sound = 0;
    // The seven arguments are the program, sounds, FILE, --wav, BANK, SOUND and OUT. Another
    // count, or an index that does not parse, is bad usage and gives 2 before a file is opened.
    if (argc != 7 || !ParseIndex(argv[4], bank) || !ParseIndex(argv[5], sound))
        return 2;
    const std::string name = argv[2];
    const std::string out = argv[6];
    std::vector<uint8_t> file;
    std::string why;
    if (!ReadWholeFile(name, kMaxFileBytes, file, why))
        return Refuse(name, why);
    uint32_t count = 0;
    if (file.size() < BankImage::kFileHeaderBytes || !BankImage::ReadFileCount(file.data(), count))
        return Refuse(name, "not a sound bank file or too many banks for its header");
    if (bank >= count)
        return Refuse(name, "has no bank " + std::to_string(bank));
    BankImageSound sounds[BankImage::kMaxSounds];
    int soundCount = 0;
    uint32_t start = 0;
    if (!ReadBank(file, bank, sounds, soundCount, start, why))
        return Refuse(name, why);
    if (sound >= uint32_t(soundCount))
        return Refuse(name, "bank " + std::to_string(bank) + " has no sound " + std::to_string(sound));
    const BankImageSound& chosen = sounds[sound];
    const uint32_t channels = uint32_t(chosen.Channels());
    const uint32_t bytes = chosen.Frames() * 2 * channels;
    std::vector<uint8_t> wav;
    PutWavHeader(wav, chosen.m_rate, channels, bytes);
    // m_offset counts from the bank's start, because ReadBank gave Parse the bank's own bytes, so
    // start is added to reach the place in the file.
    const uint8_t* samples = file.data() + start + chosen.m_offset;
    wav.insert(wav.end(), samples, samples + bytes);
    if (!WriteWholeFile(out, wav.data(), wav.size()))
        return Refuse(out, "cannot be written");
    return 0;
}
} // namespace

int RunSoundsCommand(int argc, char** argv)
{
    // Five arguments mean the music form, so this test comes before the next one, which would
    // match them too. The last argument is then the output file's name, even if it looks like a
    // number.
    if (argc == 5 && std::strcmp(argv[3], "--wav") == 0)
        return WriteMusicWav(argv[2], argv[4]);
    // Other counts with --wav go to WriteWav, which accepts seven and answers 2 otherwise.
    if (argc >= 4 && std::strcmp(argv[3], "--wav") == 0)
        return WriteWav(argc, argv);
    if (argc != 3)
        return 2;
    const std::string name = argv[2];
    std::vector<uint8_t> file;
    std::string why;
    if (!ReadWholeFile(name, kMaxFileBytes, file, why))
        return Refuse(name, why);
    // The file's first word alone decides how it is read; its name or extension plays no part.
    if (Word(file, 0) == BankImage::kFileMagic)
        return PrintBankFile(name, file);
    if (Word(file, 0) == GameSoundData::kMagic)
        return PrintGameData(name, file);
    if (Word(file, 0) == VehicleSoundFile::kMagic)
        return PrintVehicleSounds(name, file);
    if (Word(file, 0) == MusicFileHeader::kMagic)
        return PrintMusicFile(name, file);
    if (Word(file, 0) == CharacterPhraseTable::kMagic)
        return PrintPhraseFile(name, file);
    return Refuse(name, "not a sound bank file (BK31), the game's sound rules (GS33), a vehicle sound file (VB10), a "
                        "music file (XA30) or a phrase file (CS12)");
}
