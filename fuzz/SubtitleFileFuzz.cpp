// Fuzz target: bytes as a subtitle file (".SBN") attached to a subtitle stream over a string table of
// sixteen lines, then drawn at a fixed script of times. Every text drawn is one of the table's lines
// on one of the twelve lines of the screen; nothing is read outside the file (held in memory of its
// own size) and a refused file leaves the stream inactive with its table let go.
#include "core/registry/ServiceTable.h"
#include "core/text/StringTableManager.h"
#include "core/text/TextRenderer.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzStringTables.h"
#include "sound/video/SubtitleFile.h"
#include "sound/video/SubtitleStream.h"
#include "sound/video/SubtitleTimeSource.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kLines = 16;

class ScriptedClock final : public SubtitleTimeSource
{
public:
    bool CurrentFrame(uint32_t& frame) override
    {
        frame = m_frame;
        return true;
    }
    uint32_t m_frame = 0;
};

/// Checks what it is asked to draw and draws nothing.
class CheckingText final : public TextRenderer
{
public:
    TextExtent DrawWideText(TextQuadTarget*, const TextStyle& style, const char16_t* format,
                            std::span<const TextFormatArg>) override
    {
        const std::u16string text(format);
        Check(text.size() == 6 && text.compare(0, 5, u"line ") == 0);
        const float line = (style.m_y - SubtitleStream::kTop) / SubtitleStream::kLineStep;
        Check(line > -0.01f && line < float(SubtitleFile::kTracks) - 0.99f);
        Check(std::isfinite(style.m_x) && style.m_alpha >= 0.0f && style.m_alpha <= 1.0f);
        return {0.01f * float(text.size()), 0.05f};
    }
    TextExtent MeasureWideText(bool, const TextStyle&, const char16_t* format, std::span<const TextFormatArg>) override
    {
        return {0.01f * float(std::u16string(format).size()), 0.05f};
    }
};

class NoTarget final : public TextQuadTarget
{
public:
    void DrawTextQuads(const TextQuadBatch& batch) override { Check(batch.m_count == 1); }
};

std::u16string Lines()
{
    std::u16string text = u"\uFEFF";
    for (uint32_t id = 0; id < kLines; ++id)
    {
        const std::u16string number = {u'0', u'0', u'0', char16_t(u'0' + id / 10), char16_t(u'0' + id % 10)};
        text += u"<ID>" + number + u"</ID><TEXT>line " + std::u16string(1, char16_t(u'a' + id)) + u"</TEXT>";
    }
    return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    StringTableManager* const strings = FuzzStringTables();
    static CheckingText* const s_text = [] {
        auto* made = new CheckingText();
        SetService<TextRenderer>(EService_TextRenderer, made);
        return made;
    }();
    (void)s_text;
    const std::vector<uint8_t> bytes(data, data + size);
    std::u16string text = Lines();
    ScriptedClock clock;
    NoTarget target;
    {
        SubtitleStream stream;
        const bool attached =
            stream.Attach(&clock, bytes.data(), uint32_t(bytes.size()), text.data(), uint32_t(text.size() * 2));
        Check(attached == stream.IsActive());
        if (!attached)
            Check(strings->Table(0) == nullptr);
        for (const bool box : {false, true})
        {
            stream.SetShowAll(box);
            stream.SetDrawBox(box);
            for (const uint32_t frame : {0u, 1u, 12u, 25u, 25u, 26u, 50u, 51u, 100u, 250u, 1000u, 100000u})
            {
                clock.m_frame = frame;
                stream.Draw(target);
            }
        }
        for (uint32_t track = 0; track < SubtitleFile::kTracks; ++track)
            Check(stream.Cursor(track) <= stream.EntryCount(track));
    }
    Check(strings->Table(0) == nullptr);
    return 0;
}
