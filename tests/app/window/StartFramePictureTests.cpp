// The game run over the demo tree on SDL and OpenGL, the other backends null, with a clock that
// moves one game tick a frame and the traffic drawn from a fixed seed: the frame the game presents
// after a fixed number of world steps at the start (the player's car, the city's buildings, people
// and traffic round it) keeps its look while the renderer and the data it draws are made cheaper.
// The reference is the picture as the renderer drew it before its draws were cut down, kept as the
// mean colour of each of 16 x 12 blocks of the frame (Xvfb's default screen, 1280 x 1024).
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/session/SessionController.h"
#include "tests/support/app/PictureRunScript.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

// Named: the test program builds its sources as one unit.
namespace StartFrameRun
{
constexpr double kSecondsPerFrame = 1.0 / 60.0;
/// World steps of play before the picture is read.
constexpr int32_t kSettleSteps = 240;
constexpr uint32_t kColumns = 16;
constexpr uint32_t kRows = 12;
/// The picture's size: the game takes the display's, Xvfb's default screen.
constexpr uint32_t kReferenceWidth = 1280;
constexpr uint32_t kReferenceHeight = 1024;
/// A block's mean colour may move this much per channel (the rasteriser's rounding).
constexpr int kBlockTolerance = 2;

using Signature = std::array<uint8_t, kColumns * kRows * 3>;

/// The frame at the start, drawn before the city's boxes became one strip each; the minimap's
/// blocks (lower left) taken again once the map's models were drawn in a light of their own tint,
/// which lights the map's tiles about a tenth brighter than the view's white ambient did; the
/// street's blocks in the middle taken again (at most 3 apart) once free roam placed the people at
/// the kerb in place of the session's stand-ins, which turned their heads after the player.
constexpr Signature kReference = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    65, 73, 107, 90, 88, 104, 103, 97, 105, 64, 73, 108, 59, 69, 109, 59, 70, 108, 59, 70, 108, 57, 68, 109,
    59, 70, 108, 60, 70, 108, 60, 70, 108, 67, 74, 106, 111, 101, 101, 103, 98, 106, 66, 74, 108, 65, 73, 107,
    150, 164, 216, 148, 169, 217, 145, 162, 222, 143, 155, 217, 141, 154, 217, 138, 150, 209, 166, 169, 213, 151, 160, 217,
    139, 152, 217, 140, 153, 217, 141, 153, 217, 144, 155, 216, 164, 168, 214, 147, 157, 216, 148, 158, 217, 150, 159, 217,
    203, 192, 211, 203, 195, 215, 186, 183, 217, 183, 179, 215, 182, 179, 215, 169, 166, 200, 197, 188, 211, 195, 187, 212,
    180, 177, 215, 182, 179, 214, 140, 143, 177, 86, 97, 123, 88, 99, 125, 103, 112, 139, 187, 182, 215, 189, 183, 215,
    167, 155, 153, 169, 155, 147, 164, 152, 150, 170, 159, 146, 195, 181, 109, 143, 136, 142, 177, 161, 156, 159, 144, 145,
    163, 147, 150, 181, 160, 147, 128, 118, 114, 95, 93, 96, 96, 96, 101, 109, 109, 115, 164, 152, 150, 171, 154, 148,
    100, 104, 91, 107, 105, 96, 108, 106, 96, 119, 117, 107, 107, 93, 83, 75, 73, 75, 60, 50, 53, 64, 42, 46,
    64, 42, 46, 60, 50, 53, 92, 87, 83, 125, 114, 102, 121, 112, 99, 110, 104, 91, 109, 99, 84, 113, 91, 67,
    65, 81, 64, 135, 132, 122, 130, 125, 119, 86, 82, 83, 47, 46, 51, 46, 45, 50, 97, 39, 44, 126, 39, 45,
    140, 33, 36, 101, 39, 44, 46, 45, 50, 47, 46, 50, 85, 81, 82, 130, 125, 119, 141, 137, 126, 123, 119, 108,
    110, 107, 103, 134, 137, 110, 82, 89, 80, 46, 45, 50, 46, 45, 50, 49, 44, 49, 132, 31, 31, 144, 29, 28,
    144, 29, 28, 133, 31, 31, 50, 44, 48, 46, 45, 50, 46, 45, 50, 46, 45, 50, 68, 65, 68, 93, 90, 87,
    89, 99, 86, 108, 126, 64, 99, 128, 84, 46, 45, 50, 46, 45, 50, 48, 35, 39, 98, 28, 29, 98, 28, 29,
    98, 28, 29, 98, 28, 29, 49, 35, 38, 46, 45, 50, 46, 45, 50, 46, 45, 50, 46, 45, 50, 46, 45, 50,
    67, 67, 70, 117, 124, 91, 92, 102, 89, 46, 45, 50, 46, 45, 50, 39, 36, 40, 55, 45, 47, 45, 35, 38,
    46, 35, 38, 57, 47, 48, 39, 36, 40, 46, 45, 50, 46, 45, 50, 59, 58, 63, 78, 77, 81, 55, 54, 59,
    24, 24, 27, 24, 24, 27, 24, 24, 27, 24, 24, 27, 24, 24, 27, 24, 24, 27, 24, 24, 27, 24, 24, 26,
    24, 24, 26, 24, 24, 27, 24, 24, 27, 24, 24, 27, 24, 24, 27, 27, 27, 29, 32, 31, 34, 24, 24, 27,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

struct StartFrameSeen
{
    PresentedFrame m_frame;
    bool m_read = false;
    bool m_quitPosted = false;
};
StartFrameSeen s_seen;

/// The countdown, updated once per game tick by the root: reads the last presented picture once
/// play has run its steps, then quits.
class ReadingCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        if (s_seen.m_quitPosted || session == nullptr || session->GetWorldSteps() < kSettleSteps)
            return;
        s_seen.m_read = ReadShownFrame(s_seen.m_frame);
        PostQuitOnce(s_seen.m_quitPosted);
    }
};


/// The mean colour of each block, row by row, R G B.
Signature SignatureOf(const PresentedFrame& frame)
{
    Signature signature{};
    const uint32_t blockWidth = frame.m_width / kColumns;
    const uint32_t blockHeight = frame.m_height / kRows;
    for (uint32_t row = 0; row < kRows; ++row)
        for (uint32_t column = 0; column < kColumns; ++column)
            for (uint32_t c = 0; c < 3; ++c)
            {
                uint64_t sum = 0;
                for (uint32_t y = row * blockHeight; y < (row + 1) * blockHeight; ++y)
                    for (uint32_t x = column * blockWidth; x < (column + 1) * blockWidth; ++x)
                        sum += frame.m_rgba[(size_t(y) * frame.m_width + x) * 4 + c];
                signature[(row * kColumns + column) * 3 + c] = uint8_t(sum / (uint64_t(blockWidth) * blockHeight));
            }
    return signature;
}

std::string Listing(const Signature& signature)
{
    std::ostringstream out;
    for (size_t i = 0; i < signature.size(); ++i)
        out << int(signature[i]) << (i + 1 < signature.size() ? ", " : "") << ((i + 1) % 24 == 0 ? "\n" : "");
    return out.str();
}
/// Runs the game to the start's steps and reads the picture presented then.
void RunToTheStart()
{
    s_seen = StartFrameSeen{};
    RunGlScript<ReadingCountdown>(kSecondsPerFrame, "2000");
}

/// Whether every block's mean colour is within the tolerance of the reference; the picture's
/// blocks listed when not.
testing::AssertionResult MatchesReference(const PresentedFrame& frame)
{
    if (frame.m_width != kReferenceWidth || frame.m_height != kReferenceHeight)
        return testing::AssertionFailure() << "a picture of " << frame.m_width << " x " << frame.m_height;
    const Signature seen = SignatureOf(frame);
    int worst = 0;
    size_t worstBlock = 0;
    for (size_t i = 0; i < seen.size(); ++i)
    {
        const int difference = std::abs(int(seen[i]) - int(kReference[i]));
        if (difference > worst)
        {
            worst = difference;
            worstBlock = i / 3;
        }
    }
    if (worst <= kBlockTolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "block " << worstBlock % kColumns << ", " << worstBlock / kColumns
                                       << " differs by " << worst << "; the picture's blocks:\n"
                                       << Listing(seen);
}
} // namespace StartFrameRun

TEST(StartFramePicture, TheFrameAtTheStartKeepsItsLook)
{
    StartFrameRun::RunToTheStart();
    ASSERT_TRUE(StartFrameRun::s_seen.m_read) << "no picture presented at the start";
    EXPECT_TRUE(StartFrameRun::MatchesReference(StartFrameRun::s_seen.m_frame));
}
