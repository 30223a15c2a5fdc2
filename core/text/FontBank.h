#pragma once

#include "core/files/ChunkResource.h"
#include "core/text/FontBankData.h"
#include "core/text/TextFormat.h"
#include "core/text/TextLayout.h"
#include "core/text/TextRendererQuads.h"
#include "core/text/TextRendererStyle.h"

#include <cstdint>
#include <span>

/// A bitmap font: the "FBNK" entry of a font bank file (metrics, glyph table, kerning) attached in
/// place by a chunk loader, and the drawing state of the text being drawn with it. Formats a text,
/// lays it out and emits its glyphs as quad batches, page by page and layer by layer, to a
/// TextQuadTarget. Object type 5; main thread only.
class FontBank : public ChunkResource
{
public:
    static constexpr float kDefaultScreenWidth = 640.0f;    ///< pixels of the virtual screen
    static constexpr float kDefaultScreenHeight = 480.0f;
    static constexpr uint32_t kPageIdStride = 65536;        ///< texture id = argument x stride + page
    /// Button icons keep their own colours: only the text's alpha applies.
    static constexpr char16_t kIconFirst = 0x2460;
    static constexpr char16_t kIconLast = 0x2470;

    FontBank();
    ~FontBank() override = default;
    FontBank(const FontBank&) = delete;
    FontBank& operator=(const FontBank&) = delete;

    // The chunk interface.
    /// Takes the "FBNK" entry and the load argument; an entry that does not check out leaves the
    /// bank without glyphs (LoadError tells why).
    void AttachChunkWithArgument(uint32_t argument, const ChunkArchive& archive, uint32_t entryIndex) override;
    void AttachChunk(const ChunkArchive&, uint32_t) override {}
    void DetachChunk() override;

    // The style of the text being drawn.
    virtual void SetColour(float red, float green, float blue, float alpha);
    virtual void SetJustification(int justify);
    /// Normalised position and wrap width (0 or less: the whole width).
    virtual void SetPosition(float x, float y, float wrapWidth);
    virtual void SetUniformScale(float scale);
    virtual void SetScale(float x, float y);
    virtual void SetStringTable(int index);
    virtual void SetExtraAdvance(float pixels);
    virtual void SetLayoutFlags(int flags);
    virtual int GetCellWidth() const;
    virtual int GetLineHeight() const;

    /// Formats, lays out with wrapping and submits the text's quads; answers its extent.
    virtual TextExtent DrawWideText(TextQuadTarget* target, const char16_t* format, std::span<const TextFormatArg> args);
    virtual TextExtent DrawText(TextQuadTarget* target, const char* format, std::span<const TextFormatArg> args);
    /// The entry of the string id in the current string table is the format.
    virtual TextExtent DrawStringIdText(TextQuadTarget* target, uint32_t stringId, std::span<const TextFormatArg> args);
    /// The extent of the text without drawing it, wrapped when asked.
    virtual TextExtent MeasureWideText(bool wrap, const char16_t* format, std::span<const TextFormatArg> args);
    virtual TextExtent MeasureText(bool wrap, const char* format, std::span<const TextFormatArg> args);
    virtual TextExtent MeasureStringIdText(bool wrap, uint32_t stringId, std::span<const TextFormatArg> args);
    virtual void SetScreenSize(float width, float height);
    virtual void SetFontScale(float scale);

    void SetActionTextSource(ActionButtonTextSource* source) { m_actions = source; }

    bool IsLoaded() const { return m_data.IsLoaded(); }
    EFontBankError LoadError() const { return m_loadError; }
    uint32_t Argument() const { return m_argument; }
    const FontBankData& Data() const { return m_data; }
    /// The layout of the last text drawn or measured.
    const TextLayout& Layout() const { return m_layout; }

private:
    TextFormatContext Context() const;
    const char16_t* StringIdFormat(uint32_t stringId) const;
    TextExtent LayOut(bool wrap);
    float WrapPixels() const;
    float LineX(const TextLine& line) const;
    void Emit(TextQuadTarget* target);
    void Submit(TextQuadTarget* target);

    FontBankData m_data;
    EFontBankError m_loadError = EFontBankError_None;
    uint32_t m_argument = 0;
    ActionButtonTextSource* m_actions = nullptr;

    float m_colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_screenWidth = kDefaultScreenWidth;
    float m_screenHeight = kDefaultScreenHeight;
    float m_fontScale = 1.0f;
    float m_boxX = 0.0f;         ///< pixels
    float m_boxY = 0.0f;
    float m_wrapWidth = 1.0f;    ///< normalised
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_extraAdvance = 0.0f;
    int m_justify = TextStyle::EJustify_Left;
    int m_layoutFlags = 0;
    int m_stringTable = 0;

    TextFormatter m_formatter;
    TextLayout m_layout;
    TextQuadBatch m_batch;
};
