/*
 * Holds what one localised line of text needs and draws it through a ViewTextTarget. Start borrows
 * the text renderer and string table manager from the service table or creates them, then loads
 * the string table and font bank, while flags record which of these the demo made or started. Stop
 * reads those flags to undo only the demo's own share, and also cleans up after a Start that fails
 * halfway.
 */
#include "app/demo/DemoText.h"

#include "core/text/FontBank.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/text/StringTableManager.h"
#include "render/services/RendererServiceFacade.h"
#include "render/resources/SpoolableRenderResource.h"
#include "render/services/ViewTextTarget.h"

DemoText::~DemoText()
{
    Stop();
}

bool DemoText::Start(RendererServiceFacade& renderer)
{
    Stop();
    // Set before anything is acquired, because Stop returns at once while m_renderer is null and
    // could not clean up after a failed Start.
    m_renderer = &renderer;
    m_strings = GetService<StringTableManager>(EService_StringTableManager);
    if (m_strings == nullptr)
    {
        m_strings = StoreCreatedService<StringTableManager>(EService_StringTableManager);
        m_madeStrings = m_strings != nullptr;
    }
    m_text = GetService<TextRenderer>(EService_TextRenderer);
    if (m_text == nullptr)
    {
        m_text = StoreCreatedService<TextRenderer>(EService_TextRenderer);
        m_madeText = m_text != nullptr;
    }
    if (m_text == nullptr)
    {
        Stop();
        return false;
    }
    // A missing table does not fail Start: only the text renderer and the font bank decide the
    // result.
    if (m_strings != nullptr)
        m_table = m_strings->LoadTable(kStringTablePath);
    // One model resource a slot: each takes its slot's pages under the slot's load argument.
    for (int slot = 0; slot < TextRenderer::kSlotCount; ++slot)
    {
        // Slots that another owner has already filled are left alone.
        if (m_text->PageResource(slot) == nullptr && renderer.CreateDefaultRenderResource(m_pages[slot]) != nullptr)
            m_text->SetPageResource(slot, m_pages[slot]);
    }
    // A text renderer someone else started keeps its start-up bank; the demo's is one more reference.
    m_startedText = m_text->AcquireFontBankAndWait(nullptr);
    m_slot = m_text->AcquireFontBank(kFontBankPath);
    // The end of the wait is not taken as success, so the slot, the bank and its loaded flag are
    // tested next.
    while (!m_text->PollFontLoad())
    {
    }
    if (m_slot == TextRenderer::kNoSlot || m_text->Bank(m_slot) == nullptr || !m_text->Bank(m_slot)->IsLoaded())
    {
        Stop();
        return false;
    }
    return true;
}

void DemoText::Stop()
{
    if (m_renderer == nullptr)
        return;
    if (m_text != nullptr)
    {
        if (m_slot != TextRenderer::kNoSlot)
            m_text->ReleaseFontBank(m_slot);
        // The page resources go below: their unload has to be over, and no frame comes meanwhile.
        m_text->WaitForFontLoad();
        if (m_startedText)
            m_text->Shutdown();
        // Only slots that still hold the demo's own resource are emptied, and before the release
        // below, so the text renderer keeps no pointer to a released one.
        for (int slot = 0; slot < TextRenderer::kSlotCount; ++slot)
            if (m_pages[slot] != nullptr && m_text->PageResource(slot) == m_pages[slot])
                m_text->SetPageResource(slot, nullptr);
    }
    for (SpoolableRenderResource*& pages : m_pages)
        m_renderer->ReleaseRenderResource(pages);
    if (m_strings != nullptr && m_table >= 0)
        m_strings->UnloadTable(m_table);
    if (m_madeText)
        DestroyService<TextRenderer>(EService_TextRenderer);
    if (m_madeStrings)
        DestroyService<StringTableManager>(EService_StringTableManager);
    m_text = nullptr;
    m_strings = nullptr;
    m_madeText = false;
    m_madeStrings = false;
    m_startedText = false;
    m_slot = TextRenderer::kNoSlot;
    m_table = -1;
    m_renderer = nullptr;
}

TextStyle DemoText::LineStyle() const
{
    TextStyle style;
    style.m_fontSlot = m_slot;
    style.m_stringTable = m_table;
    style.m_x = kLineX;
    style.m_y = kLineY;
    return style;
}

void DemoText::Draw(RenderView& view)
{
    if (m_text == nullptr || m_slot == TextRenderer::kNoSlot)
        return;
    ViewTextTarget target(view);
    m_text->DrawStringIdText(&target, LineStyle(), kTitleStringId);
}
