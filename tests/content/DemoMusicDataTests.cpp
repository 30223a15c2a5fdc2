// The demo's music as the builder writes it: the files pass the stream's header checks, and the
// ADPCM the builder encodes decodes within 30 dB of its source.
#include "sound/music/ImaAdpcm.h"
#include "sound/music/MusicFile.h"
#include "tools/content/DemoMusicData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Checks the music from builder to decoder. Each track is built, its header read back, and each
// read decoded and compared with the rendered chord, summing signal and noise over the whole
// track. The later tests use headers and a block made by hand, to pin what MusicFileHeader::Read
// accepts and how the ADPCM decoder treats extreme input. Read returns null for a header it
// accepts.
TEST(DemoMusicData, EveryTrackReadsWholeQuartersAndDecodesAtThirtyDecibelsOrBetter)
{
    for (size_t index = 0; index < std::size(DemoMusicData::kTracks); ++index)
    {
        const DemoMusicData::Track& track = DemoMusicData::kTracks[index];
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(DemoMusicData::BuildTrack(index, file, error)) << error;
        MusicFileHeader header;
        ASSERT_EQ(header.Read(file.data(), uint32_t(file.size()), file.size()), nullptr) << track.m_path;
        EXPECT_EQ(header.Channels(), 2);
        EXPECT_EQ(header.Reads(), track.m_seconds);

        const std::vector<int16_t> source = DemoMusicData::RenderChord(track.m_root, track.m_seconds);
        std::vector<int16_t> quarter(header.QuarterBytes() / 2);
        double signal = 0.0;
        double noise = 0.0;
        for (uint32_t read = 0; read < header.Reads(); ++read)
        {
            const uint32_t at = read * header.m_bytesPerRead;
            // The last read may be shorter than the others, so its size is cut to the data that
            // remains.
            header.DecodeRead(file.data() + header.m_dataStart + at,
                              std::min(header.m_bytesPerRead, header.m_dataLength - at), quarter.data());
            for (size_t n = 0; n < quarter.size(); ++n)
            {
                // Held as a double because a difference of up to 65535, squared, would overflow an
                // int.
                const double wanted = source[read * quarter.size() + n];
                signal += wanted * wanted;
                noise += (quarter[n] - wanted) * (quarter[n] - wanted);
            }
        }
        ASSERT_GT(noise, 0.0) << "a lossy code";
        // A ratio of powers: 30 dB means the signal has at least 1000 times the power of the
        // noise.
        EXPECT_GE(10.0 * std::log10(signal / noise), 30.0) << track.m_path;
    }
}

namespace
{
// Words not set here stay zero. The word at 16 is the header's own size, 2048, so the data begin
// right behind it.
std::vector<uint8_t> Header(uint32_t seconds, uint32_t rate, uint32_t codec, uint32_t length, uint32_t perRead,
                            uint32_t block)
{
    std::vector<uint8_t> header(MusicFileHeader::kBytes, 0);
    std::memcpy(header.data(), "XA30", 4);
    const uint32_t words[][2] = {{4, seconds}, {8, rate},     {12, codec},  {16, MusicFileHeader::kBytes},
                                 {24, length}, {32, perRead}, {36, block}};
    for (const auto& word : words)
        std::memcpy(header.data() + word[0], &word[1], 4);
    return header;
}
} // namespace

TEST(MusicFileHeader, RefusesReadsThatDoNotDecodeToOneQuarterAndOddOrSmallBlocksAndDataPastTheEnd)
{
    // A stereo block of 1232 bytes has 8 header bytes and yields 1 + 1224 = 1225 frames. 18
    // blocks, 22176 bytes, thus give the 22050 frames of one second. For PCM a second is 22050 x 2
    // = 44100 bytes in mono and 88200 in stereo.
    const struct
    {
        std::vector<uint8_t> m_header;
        uint64_t m_fileSize;
        bool m_plays;
    } cases[] = {
        {Header(1, 22050, 1, 22176, 22176, 1232), 2048 + 22176, true},
        {Header(1, 22050, 1, 22176, 22176 + 1232, 1232), 2048 + 22176, false},   // one block too many
        {Header(1, 22050, 1, 22176, 22176, 1233), 2048 + 22176, false},          // odd block
        {Header(1, 22050, 1, 22176, 8 * 18, 8), 2048 + 22176, false},            // block below 10
        {Header(0, 22050, 1, 22176, 22176, 1232), 2048 + 22176, false},          // no seconds
        {Header(1, 0, 1, 22176, 22176, 1232), 2048 + 22176, false},              // no rate
        {Header(1, 22050, 1, 22176, 22176, 1232), 2048 + 22175, false},          // data past the end
        {Header(1, 22050, 0, 44100, 44100, 0), 2048 + 44100, true},              // mono PCM
        {Header(1, 22050, 0, 44100, 88200, 0), 2048 + 44100, true},              // stereo PCM
        {Header(1, 22050, 0, 44100, 60000, 0), 2048 + 44100, false},             // neither
    };
    for (size_t n = 0; n < std::size(cases); ++n)
    {
        MusicFileHeader header;
        EXPECT_EQ(header.Read(cases[n].m_header.data(), uint32_t(cases[n].m_header.size()), cases[n].m_fileSize) ==
                      nullptr,
                  cases[n].m_plays)
            << n;
    }
    MusicFileHeader mono;
    const std::vector<uint8_t> monoHeader = Header(1, 22050, 0, 44100, 44100, 0);
    ASSERT_EQ(mono.Read(monoHeader.data(), uint32_t(monoHeader.size()), 2048 + 44100), nullptr);
    // The channel count follows from the bytes per read, as the header made here has no field for
    // it.
    EXPECT_EQ(mono.Channels(), 1);
    EXPECT_EQ(mono.QuarterBytes(), 44100u);
}

TEST(ImaAdpcm, AStepIndexFromTheFileAboveEightyEightIsClamped)
{
    // A block of 10 bytes: initial samples 100 and -100 with step indices 200 and 89.
    const uint8_t block[10] = {100, 0, 200, 0, 0x9C, 0xFF, 89, 0, 0x07, 0x0F};
    // Room for three frames: the initial samples, then two nibbles per channel, the low one first.
    int16_t out[2 * 3] = {};
    ASSERT_EQ(ImaAdpcm::DecodeStereoBlock(block, sizeof(block), out), 3u);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[1], -100);
    // Step 32767 at index 88: nibble 7 adds 32767 + 16383 + 8191 + 4095, clamped to 32767.
    EXPECT_EQ(out[2], 32767);
    // Nibble 15 is nibble 7 with the sign bit: -100 - 61436 is far below the 16-bit range.
    EXPECT_EQ(out[3], -32768) << "nibble 15 at index 88 goes all the way down";
    int16_t none[2] = {};
    // Nine bytes cannot hold the 8 header bytes and a data byte for each channel, so no frame is
    // decoded.
    EXPECT_EQ(ImaAdpcm::DecodeStereoBlock(block, 9, none), 0u);
}
