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
#include <memory>
#include <string>
#include <unordered_map>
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

/// An archive image holding the bytes as its one "FBNK" entry. The writer lays out an image once
/// for each entry size (its layout does not depend on the entry's bytes), kept for the process;
/// the bytes are then copied into its entry.
const ChunkArchive* AsFontBankEntry(const uint8_t* data, size_t size)
{
    struct LaidOut
    {
        std::vector<uint8_t> m_image;
        ChunkArchive m_archive;
        size_t m_entryAt = 0;
    };
    static std::unordered_map<size_t, std::unique_ptr<LaidOut>> s_bySize;
    std::unique_ptr<LaidOut>& laidOut = s_bySize[size];
    if (laidOut == nullptr)
    {
        auto made = std::make_unique<LaidOut>();
        ChunkArchiveWriter writer(EChunkLayout_Image);
        const std::vector<uint8_t> blank(size, 0);
        std::string error;
        if (!writer.AddEntry(ChunkKind::kFontBank, 1, blank.data(), uint32_t(size)) ||
            !writer.Write(made->m_image, error) || !made->m_archive.AttachImage(made->m_image.data(), made->m_image.size()) ||
            made->m_archive.EntrySize(0) != size)
        {
            s_bySize.erase(size);
            return nullptr;
        }
        made->m_entryAt = size_t(made->m_archive.EntryData(0) - made->m_image.data());
        laidOut = std::move(made);
    }
    if (size > 0)
        std::memcpy(laidOut->m_image.data() + laidOut->m_entryAt, data, size);
    return &laidOut->m_archive;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (4u << 20))
        return 0;
    Exercise(data, size);
    // The input as the "FBNK" entry itself.
    if (const ChunkArchive* const entry = AsFontBankEntry(data, size))
        Draw(*entry, 0);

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
