// Fuzz target: a font bank file (its entry 0 an inner archive holding the "FBNK" entry), or the
// "FBNK" entry alone. A bank that checks out must answer every glyph by binary search, kern every
// letter pair, and lay out and draw any text with quads inside its pages; a refused bank draws
// nothing. No read may leave the input.
#include "fuzz/FuzzCheck.h"
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/files/ChunkKinds.h"
#include "core/text/FontBank.h"
#include "core/text/FontBankData.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
/// Checks each quad it is handed.
class CheckingTarget final : public TextQuadTarget
{
public:
    uint32_t m_quads = 0;
    void DrawTextQuads(const TextQuadBatch& batch) override
    {
        Check(batch.m_count > 0 && batch.m_count <= TextQuadBatch::kMaxQuads);
        for (uint32_t at = 0; at < batch.m_count; ++at)
        {
            const TextQuad& quad = batch.m_quads[at];
            Check(quad.m_u0 >= 0.0f && quad.m_u1 <= 2.0f && quad.m_v0 >= 0.0f && quad.m_v1 <= 2.0f);
            Check(quad.m_width >= 0.0f && quad.m_height >= 0.0f);
        }
        m_quads += batch.m_count;
    }
};

void Exercise(const uint8_t* entry, size_t size)
{
    FontBankData bank;
    if (bank.Parse(entry, size) != EFontBankError_None)
    {
        Check(!bank.IsLoaded() && bank.GlyphCount() == 0);
        return;
    }
    for (uint32_t index = 0; index < bank.GlyphCount(); ++index)
    {
        const FontGlyph glyph = bank.Glyph(index);
        Check(bank.FindGlyph(glyph.m_code) == int32_t(index));
        Check(glyph.m_page < bank.PageCount() && glyph.m_layer < bank.LayerCount());
    }
    for (char16_t previous = u'A'; previous <= u'z'; ++previous)
    {
        for (char16_t current = u'A'; current <= u'z'; ++current)
            (void)bank.Kerning(previous, current);
    }
}

/// Draws every glyph of the bank's entry (with spaces and line breaks among them) through a font
/// bank attached as a loader attaches it, in each justification and layout mode.
void Draw(const ChunkArchive& inner, uint32_t index)
{
    FontBank font;
    font.AttachChunkWithArgument(40, inner, index);
    Check(font.IsLoaded() == (font.LoadError() == EFontBankError_None));
    std::u16string text;
    for (uint32_t glyph = 0; glyph < font.Data().GlyphCount() && text.size() < 600; ++glyph)
    {
        text.push_back(char16_t(font.Data().Glyph(glyph).m_code));
        if (glyph % 7 == 0)
            text += u" ";
    }
    text += u"\r\n\u2460\u00A0x\uFF01";
    for (int mode = 0; mode < 3; ++mode)
    {
        font.SetPosition(0.1f, 0.2f, mode == 0 ? 0.0f : 0.2f);
        font.SetJustification(mode);
        font.SetLayoutFlags(mode);
        CheckingTarget target;
        font.DrawWideText(&target, text.c_str(), {});
        Check(target.m_quads == font.Layout().GlyphCount());
    }
    font.DetachChunk();
    CheckingTarget none;
    font.DrawWideText(&none, text.c_str(), {});
    Check(none.m_quads == 0);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (4u << 20))
        return 0;
    Exercise(data, size);
    {
        // The input as the "FBNK" entry itself.
        ChunkArchiveWriter writer(EChunkLayout_Image);
        std::vector<uint8_t> image;
        std::string error;
        ChunkArchive inner;
        if (writer.AddEntry(ChunkKind::kFontBank, 1, data, uint32_t(size)) && writer.Write(image, error) &&
            inner.AttachImage(image.data(), image.size()))
            Draw(inner, 0);
    }

    ChunkArchive outer;
    if (!outer.AttachImage(data, size) || outer.EntryCount() == 0)
        return 0;
    ChunkArchive inner;
    if (!inner.AttachImage(outer.EntryData(0), outer.EntrySize(0)))
        return 0;
    for (uint32_t index = 0; index < inner.EntryCount(); ++index)
    {
        if (inner.EntryTag(index) != ChunkKind::kFontBank)
            continue;
        Exercise(inner.EntryData(index), inner.EntrySize(index));
        Draw(inner, index);
    }
    return 0;
}
