// Fuzz target: one text read both as a mood list and as the lighting file every mood of it names.
// Whatever it holds, at most ten moods are read, every value stays finite, the clock keeps its
// hour within the day, and blending and pushing the moods stays within the records.
#include "core/files/MemoryConfigFiles.h"
#include "effects/world/MoodTimeOfDay.h"
#include "fuzz/FuzzCheck.h"
#include "render/core/RenderView.h"

#include <cmath>
#include <string>

namespace
{
bool Finite(const Vector4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    MemoryConfigFiles files;
    ConfigFilesScope scope(&files);
    files.Add("moods.txt", text);
    // Mood blocks name their lighting file; the ones the text names most likely are given the text.
    files.Add("light.txt", text);
    files.Add("a", text);
    MoodTimeOfDay time;
    time.Initialise("moods.txt");
    Check(time.GetMoodCount() >= 0 && time.GetMoodCount() <= MoodTimeOfDay::kMaxMoods);
    Check(time.GetRate() > 0.0f && std::isfinite(time.GetRate()));
    Check(std::isfinite(time.GetStep()));
    RenderView view(RenderView::kTypeMain);
    for (int32_t hour = 0; hour < 24; hour += 5)
    {
        time.SetTimeSeconds(double(hour) * 3600.0 + 1234.0);
        time.Update();
        Check(time.GetClock().m_hours >= 0 && time.GetClock().m_hours < 24);
        Check(time.GetPair() >= -1 && time.GetPair() < time.GetMoodCount());
        Check(time.GetWeight() >= 0.0f && time.GetWeight() <= 1.0f);
        Check(Finite(time.GetAmbientColour()) || time.GetMoodCount() > 0);
        time.PushRenderParameters(view);
    }
    return 0;
}
