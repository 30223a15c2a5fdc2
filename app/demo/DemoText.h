#pragma once

#include "core/text/TextRenderer.h"

#include <cstdint>

class RendererServiceFacade;
class RenderView;
class SpoolableRenderResource;
class StringTableManager;

/// The demo's line of text: the title from the localised string table, drawn each frame in the
/// top left corner of the demo view with the localised font bank. Makes the text renderer
/// (service 10) and the string table manager (service 11) when the game has none yet, and gives the
/// text renderer the renderer's resources that turn each font slot's pages into textures.
/// Temporary, like the rest of the demo. Main thread only.
class DemoText
{
public:
    static constexpr const char* kFontBankPath = "LANG:FONTS\\FONT.BNK";
    static constexpr const char* kStringTablePath = "LANG:TEXT\\GENERIC.TXT";
    /// The id of the demo's title in its string table.
    static constexpr uint32_t kTitleStringId = 0;
    /// Where the line starts, normalised screen units.
    static constexpr float kLineX = 0.03f;
    static constexpr float kLineY = 0.03f;

    DemoText() = default;
    ~DemoText();
    DemoText(const DemoText&) = delete;
    DemoText& operator=(const DemoText&) = delete;

    /// Loads the string table and the font bank (waiting for the bank); false when the bank cannot
    /// be loaded (nothing is left held then).
    bool Start(RendererServiceFacade& renderer);
    /// Lets the bank and the table go, and the services the demo made; safe to call twice.
    void Stop();
    /// Draws the line on the view; call from the view's draw hook. Nothing without a bank.
    void Draw(RenderView& view);

    /// The style the line is drawn with.
    TextStyle LineStyle() const;
    TextRenderer* GetTextRenderer() const { return m_text; }
    int GetFontSlot() const { return m_slot; }

private:
    RendererServiceFacade* m_renderer = nullptr;
    TextRenderer* m_text = nullptr;
    StringTableManager* m_strings = nullptr;
    SpoolableRenderResource* m_pages[TextRenderer::kSlotCount] = {};
    bool m_madeText = false;
    bool m_madeStrings = false;
    bool m_startedText = false;   ///< the demo started the text renderer, so it shuts it down
    int m_slot = TextRenderer::kNoSlot;
    int m_table = -1;
};
