/*
 * Keeps font banks in a fixed set of slots, shared by path and counted by reference, and draws or
 * measures text by applying a style to a slot's bank and forwarding the call. Loading and
 * unloading run over several polls, and m_pending with m_pendingSlot can describe just one such
 * operation, so each new one first waits for the last. Progress is made in PollFontLoad, called by
 * the queued job or by a waiting caller. Slot 0 keeps its bank and loader for the renderer's whole
 * life; the other slots create and delete theirs with each use.
 */
#include "core/text/TextRenderer.h"

#include "core/files/ChunkLoader.h"
#include "core/text/FontBank.h"
#include "core/time/JobQueue.h"
#include "core/registry/ObjectCreators.h"
#include "core/platform/PlatformService.h"
#include "core/app/views/RendererService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"

#include <cstring>
#include <new>
#include <optional>
#include <strings.h>

namespace
{
/// While it lives, the renderer unloads resources at once (render mode 3), then goes back to the
/// mode it was in. For the waits that hold the main thread: a font bank's pages otherwise wait for
/// frames before they unload, and no frame is drawn while the text renderer waits for them.
class ImmediateUnloadScope
{
public:
    // Without a renderer service the scope does nothing, and m_switched stays false for the
    // destructor.
    ImmediateUnloadScope() : m_renderer(GetService<RendererService>(EService_RendererService))
    {
        if (m_renderer == nullptr)
            return;
        m_mode = m_renderer->GetRenderMode();
        // Set only when this scope changed the mode itself, so a scope opened while immediate
        // unloading is already on does not end it early.
        m_switched = m_mode != ERenderMode_ImmediateUnload && m_renderer->SetRenderMode(ERenderMode_ImmediateUnload);
    }
    ~ImmediateUnloadScope()
    {
        if (!m_switched)
            return;
        // Normal clears the unload switch; a mode that sets a switch of its own is then put back.
        m_renderer->SetRenderMode(ERenderMode_Normal);
        if (m_mode != ERenderMode_Normal)
            m_renderer->SetRenderMode(m_mode);
    }
    ImmediateUnloadScope(const ImmediateUnloadScope&) = delete;
    ImmediateUnloadScope& operator=(const ImmediateUnloadScope&) = delete;

private:
    RendererService* m_renderer;
    uint32_t m_mode = ERenderMode_Normal;
    bool m_switched = false;
};

/// Polls the loader until its detached resources are ready, with the renderer unloading at once.
void WaitForDetach(ChunkLoader& loader)
{
    // A first poll avoids touching the render mode when nothing is left to wait for.
    if (loader.Poll())
        return;
    ImmediateUnloadScope immediate;
    while (!loader.Poll())
    {
    }
}
} // namespace

// Also answers true when a waiting caller has already finished the operation. Clearing the flag
// lets QueueJob add the job again for the next one.
bool TextRenderer::PendingJob::Poll()
{
    const bool done = m_owner.PollFontLoad();
    if (done)
        m_owner.m_jobQueued = false;
    return done;
}

TextRenderer::TextRenderer()
    : m_screenWidth(FontBank::kDefaultScreenWidth), m_screenHeight(FontBank::kDefaultScreenHeight)
{
    if (const auto* platform = GetService<PlatformService>(EService_PlatformService))
        m_fontScale = platform->FontScale();
    Slot& slot = m_slots[0];
    slot.m_bank = new (std::nothrow) FontBank();
    slot.m_loader = new (std::nothrow) ChunkLoader();
    // If either allocation failed, slot 0 stays unmapped and LoadFontBank later refuses it.
    if (slot.m_bank != nullptr && slot.m_loader != nullptr)
    {
        slot.m_bank->SetFontScale(m_fontScale);
        MapLoader(0);
    }
}

TextRenderer::~TextRenderer()
{
    // Ends a running load or unload first, so no slot is torn down halfway through one.
    WaitForPending();
    // The queue may still hold the job; it must not wait for the jobs ahead of it to let go.
    auto* const queue = GetService<JobQueue>(EService_JobQueue);
    if (m_jobQueued && queue != nullptr)
        queue->Withdraw(&m_job);
    m_jobQueued = false;
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        Slot& held = m_slots[slot];
        // Banks whose references were never released still have attached resources, which must be
        // detached before their loader goes.
        if (held.m_loader != nullptr && held.m_loader->AttachedCount() != 0)
        {
            held.m_loader->DetachAll();
            WaitForDetach(*held.m_loader);
        }
        // The loader goes before the bank because its destructor still calls the resources it
        // maps, and the bank is one of them.
        delete held.m_loader;
        delete held.m_bank;
        held.m_loader = nullptr;
        held.m_bank = nullptr;
        held.m_archive.Close();
    }
}

void TextRenderer::SetPageResource(int slot, ChunkResource* resource)
{
    if (slot < 0 || slot >= kSlotCount)
        return;
    m_slots[slot].m_pages = resource;
    // A loader without a bank maps the new resource at once, so it never keeps one that is gone
    // (its destruction still speaks to every resource it maps).
    const bool busy = m_pending != EPending_None && m_pendingSlot == slot;
    if (m_slots[slot].m_loader != nullptr && m_slots[slot].m_references == 0 && !busy)
        MapLoader(slot);
}

// The caller must have checked that the slot has a loader. A failed Init is passed back as false.
bool TextRenderer::MapLoader(int index)
{
    Slot& slot = m_slots[index];
    // The slot's page resource comes before its bank, and resources + 2 below is the end of this
    // range.
    ChunkResource* const resources[] = {slot.m_pages, slot.m_bank};
    const uint32_t bufferBytes = index == 0 ? kSlot0BufferBytes : 0;
    return slot.m_loader->Init(resources, resources + 2, bufferBytes, nullptr);
}

ChunkResource* TextRenderer::PageResource(int slot) const
{
    return slot >= 0 && slot < kSlotCount ? m_slots[slot].m_pages : nullptr;
}

// A bank returned here may still be loading or unloading, and slot 0 has one even when nobody
// holds a reference.
FontBank* TextRenderer::Bank(int slot) const
{
    return slot >= 0 && slot < kSlotCount ? m_slots[slot].m_bank : nullptr;
}

int TextRenderer::ReferenceCount(int slot) const
{
    return slot >= 0 && slot < kSlotCount ? m_slots[slot].m_references : 0;
}

void TextRenderer::SetActionTextSource(ActionButtonTextSource* source)
{
    // Kept as well as passed on, because banks created later receive it in LoadFontBank.
    m_actions = source;
    for (Slot& slot : m_slots)
    {
        if (slot.m_bank != nullptr)
            slot.m_bank->SetActionTextSource(source);
    }
}

void TextRenderer::QueueJob()
{
    auto* const queue = GetService<JobQueue>(EService_JobQueue);
    // The same job object serves every operation. It can still be queued after a waiting caller
    // finished the earlier one, and the flag stops it from being added twice. If it cannot be
    // queued, the operation advances only when something else calls PollFontLoad.
    if (!m_jobQueued && queue != nullptr)
        m_jobQueued = queue->AddJob(&m_job);
}

void TextRenderer::WaitForPending()
{
    if (PollFontLoad())
        return;
    // A load advances with each poll; an unload waits for frames unless the renderer lets its pages
    // go at once, and none is drawn while this waits.
    std::optional<ImmediateUnloadScope> immediate;
    // Held in an optional so that the switch is made for unloads alone, yet lasts until the
    // function returns.
    if (m_pending == EPending_Unloading)
        immediate.emplace();
    while (!PollFontLoad())
    {
    }
}

// Expects a slot without references and no pending operation. True means that the load has
// started, not that the font is ready.
bool TextRenderer::LoadFontBank(int index, const char* path)
{
    Slot& slot = m_slots[index];
    // Nothing else in the slot has been touched yet, so there is nothing to undo.
    if (!slot.m_archive.OpenStreamed(path))
        return false;
    if (index != 0)
    {
        slot.m_bank = new (std::nothrow) FontBank();
        slot.m_loader = new (std::nothrow) ChunkLoader();
    }
    // Slot 0's loader is made with the renderer; it is mapped again here as the slot's page
    // resource may have been given since. The loader skips a null resource.
    if (slot.m_bank == nullptr || slot.m_loader == nullptr || !MapLoader(index))
    {
        // Works after a partial creation too, since deleting a null pointer does nothing.
        DropSlot(index);
        return false;
    }
    // A new bank knows none of the renderer's settings, so they are applied before its data starts
    // to load.
    slot.m_bank->SetScreenSize(m_screenWidth, m_screenHeight);
    slot.m_bank->SetFontScale(m_fontScale);
    slot.m_bank->SetActionTextSource(m_actions);
    if (!slot.m_loader->LoadEntryWithArgument(uint32_t(index) + kArgumentBase, &slot.m_archive, 0))
    {
        DropSlot(index);
        return false;
    }
    // Callers pass paths shorter than kPathChars, so nothing is cut. The zero fill of strncpy
    // removes the rest of a longer, older path.
    std::strncpy(slot.m_path, path, kPathChars - 1);
    // Counted before the load ends, so the slot is already taken and a second request for the path
    // finds it.
    slot.m_references = 1;
    m_pending = EPending_Loading;
    m_pendingSlot = index;
    QueueJob();
    return true;
}

// Slot 0 loses only its archive. The path is left in place, which is why readers of m_path check
// the reference count first.
void TextRenderer::DropSlot(int index)
{
    Slot& slot = m_slots[index];
    if (index != 0)
    {
        delete slot.m_loader;
        delete slot.m_bank;
        slot.m_loader = nullptr;
        slot.m_bank = nullptr;
    }
    slot.m_archive.Close();
}

int TextRenderer::AcquireFontBank(const char* path)
{
    if (path == nullptr || path[0] == 0 || std::strlen(path) >= kPathChars)
        return kNoSlot;
    // Asking for a second bank therefore blocks until the first has finished, even if the path
    // turns out to be held already.
    WaitForPending();
    // All slots are searched for the path before a free one is used; otherwise a bank held in a
    // later slot could be loaded twice. The comparison ignores case.
    for (int index = 0; index < kSlotCount; ++index)
    {
        if (m_slots[index].m_references > 0 && strcasecmp(m_slots[index].m_path, path) == 0)
        {
            ++m_slots[index].m_references;
            m_current = index;
            return index;
        }
    }
    for (int index = 0; index < kSlotCount; ++index)
    {
        if (m_slots[index].m_references == 0)
        {
            // A failed load gives up at once, since another free slot would meet the same file.
            if (!LoadFontBank(index, path))
                return kNoSlot;
            m_current = index;
            return index;
        }
    }
    return kNoSlot;
}

// The reference count must already be 0. The bank and loader survive until PollFontLoad sees the
// detach complete.
void TextRenderer::StartUnload(int index)
{
    Slot& slot = m_slots[index];
    if (slot.m_loader == nullptr)
        return;
    // Resources are told before they are detached, while they are still attached.
    slot.m_loader->NotifyBeforeDetach();
    slot.m_loader->DetachAll();
    m_pending = EPending_Unloading;
    m_pendingSlot = index;
    QueueJob();
}

void TextRenderer::ReleaseFontBank(int index)
{
    if (index < 0 || index >= kSlotCount || m_slots[index].m_references <= 0)
        return;
    // With two holders the first release takes the count from 2 to 1 and ends here; the second
    // reaches 0 and unloads.
    if (--m_slots[index].m_references > 0)
        return;
    // The slot's own load may still be running, and it must end before its resources are detached.
    WaitForPending();
    StartUnload(index);
}

bool TextRenderer::PollFontLoad()
{
    if (m_pending == EPending_None)
        return true;
    Slot& slot = m_slots[m_pendingSlot];
    // A slot without a loader has nothing to wait for and counts as finished.
    if (slot.m_loader != nullptr && !slot.m_loader->Poll())
        return false;
    const EPending finished = m_pending;
    m_pending = EPending_None;
    // An unload deletes the loader only here, after its poll has succeeded. A finished load leaves
    // everything in place.
    if (finished == EPending_Unloading)
        DropSlot(m_pendingSlot);
    return true;
}

const char* TextRenderer::FontBankPath(int index) const
{
    // A released slot still holds its old path, so the count decides whether it is reported.
    if (index < 0 || index >= kSlotCount || m_slots[index].m_references <= 0)
        return "";
    return m_slots[index].m_path;
}

bool TextRenderer::AcquireFontBankAndWait(const char* path)
{
    if (m_started)
        return false;
    // Stays set even if the bank cannot be acquired, so another attempt needs a Shutdown first.
    m_started = true;
    // A null path is a valid start without a font bank.
    if (path == nullptr)
        return true;
    m_startSlot = AcquireFontBank(path);
    WaitForPending();
    return m_startSlot != kNoSlot;
}

bool TextRenderer::Shutdown()
{
    WaitForPending();
    // Gives back just the one reference taken at the start; a bank with other holders stays loaded
    // by this step.
    if (m_startSlot != kNoSlot && m_slots[m_startSlot].m_references > 0)
    {
        ReleaseFontBank(m_startSlot);
        WaitForPending();
    }
    m_startSlot = kNoSlot;
    Slot& first = m_slots[0];
    // Slot 0's loader outlives its references, so whatever is still attached to it is detached
    // here.
    if (first.m_loader != nullptr && first.m_loader->AttachedCount() != 0)
    {
        first.m_loader->DetachAll();
        if (!first.m_loader->Poll())
        {
            auto* const queue = GetService<JobQueue>(EService_JobQueue);
            ImmediateUnloadScope immediate;
            while (!first.m_loader->Poll())
            {
                // The queue is run between polls so that its jobs advance while this loop holds
                // the thread.
                if (queue != nullptr)
                    queue->Run();
            }
        }
    }
    m_started = false;
    return true;
}

void TextRenderer::ReloadFontBanks()
{
    // The pages are unloaded and made again at once: nothing would draw the frames a normal unload
    // waits for while this waits for each bank.
    RendererService* const renderer = GetService<RendererService>(EService_RendererService);
    // Ends any running operation first, so that the counts and paths copied below describe settled
    // slots.
    WaitForPending();
    if (renderer != nullptr)
        renderer->SetRenderMode(ERenderMode_ImmediateUnload);
    int references[kSlotCount] = {};
    // Copies are needed because LoadFontBank writes m_path from its argument, and strncpy must not
    // be given overlapping memory.
    char paths[kSlotCount][kPathChars] = {};
    for (int index = 0; index < kSlotCount; ++index)
    {
        references[index] = m_slots[index].m_references;
        std::memcpy(paths[index], m_slots[index].m_path, kPathChars);
        if (references[index] > 0)
        {
            // StartUnload does not look at the count, so it is cleared by hand; the saved value
            // comes back after the reload.
            m_slots[index].m_references = 0;
            StartUnload(index);
            WaitForPending();
        }
    }
    // Every bank is unloaded before the first is made again, so one mode change between the two
    // loops is enough.
    if (renderer != nullptr)
        renderer->SetRenderMode(ERenderMode_ImmediateCreate);
    for (int index = 0; index < kSlotCount; ++index)
    {
        // Each bank returns to its old index, which keeps slot numbers held by callers valid.
        // AcquireFontBank would choose the first free slot instead.
        if (references[index] > 0 && LoadFontBank(index, paths[index]))
        {
            WaitForPending();
            // LoadFontBank leaves the count at 1; a bank that had 3 holders gets its 3 back. A
            // bank that fails to load stays at 0.
            m_slots[index].m_references = references[index];
        }
    }
    if (renderer != nullptr)
        renderer->SetRenderMode(ERenderMode_Normal);
}

void TextRenderer::SetScreenSize(float width, float height)
{
    // Stored for banks created later; the loop updates those that exist now.
    m_screenWidth = width;
    m_screenHeight = height;
    for (Slot& slot : m_slots)
    {
        if (slot.m_bank != nullptr)
            slot.m_bank->SetScreenSize(width, height);
    }
}

void TextRenderer::GetScreenSize(float& width, float& height) const
{
    width = m_screenWidth;
    height = m_screenHeight;
}

void TextRenderer::SetFontScale(float scale)
{
    m_fontScale = scale;
    for (Slot& slot : m_slots)
    {
        if (slot.m_bank != nullptr)
            slot.m_bank->SetFontScale(scale);
    }
}

float TextRenderer::GetFontScale() const
{
    return m_fontScale;
}

// Banks are shared between styles, so every call sets all of these values and nothing is left over
// from the previous text. Null for a bad or empty slot, which callers turn into an empty extent or
// 0.
FontBank* TextRenderer::SetUpStyle(const TextStyle& style)
{
    FontBank* const bank = Bank(style.m_fontSlot);
    if (bank == nullptr)
        return nullptr;
    // Measuring goes through here too, so it changes the current slot just as drawing does.
    m_current = style.m_fontSlot;
    bank->SetStringTable(style.m_stringTable);
    bank->SetPosition(style.m_x, style.m_y, style.m_wrapWidth);
    bank->SetScale(style.m_scaleX, style.m_scaleY);
    bank->SetExtraAdvance(style.m_extraAdvance);
    bank->SetColour(style.m_red, style.m_green, style.m_blue, style.m_alpha);
    bank->SetJustification(style.m_justify);
    bank->SetLayoutFlags(style.m_layoutFlags);
    return bank;
}

TextExtent TextRenderer::DrawWideText(TextQuadTarget* view, const TextStyle& style, const char16_t* format,
                                      std::span<const TextFormatArg> args)
{
    FontBank* const bank = SetUpStyle(style);
    return bank != nullptr ? bank->DrawWideText(view, format, args) : TextExtent();
}

TextExtent TextRenderer::DrawText(TextQuadTarget* view, const TextStyle& style, const char* format,
                                  std::span<const TextFormatArg> args)
{
    FontBank* const bank = SetUpStyle(style);
    return bank != nullptr ? bank->DrawText(view, format, args) : TextExtent();
}

TextExtent TextRenderer::DrawStringIdText(TextQuadTarget* view, const TextStyle& style, uint32_t stringId,
                                          std::span<const TextFormatArg> args)
{
    FontBank* const bank = SetUpStyle(style);
    return bank != nullptr ? bank->DrawStringIdText(view, stringId, args) : TextExtent();
}

TextExtent TextRenderer::DrawWideTextAlt(TextQuadTarget* view, const TextStyle& style, const char16_t* format,
                                         std::span<const TextFormatArg> args)
{
    return DrawWideText(view, style, format, args);
}

TextExtent TextRenderer::DrawTextAlt(TextQuadTarget* view, const TextStyle& style, const char* format,
                                     std::span<const TextFormatArg> args)
{
    return DrawText(view, style, format, args);
}

TextExtent TextRenderer::MeasureWideText(bool wrap, const TextStyle& style, const char16_t* format,
                                         std::span<const TextFormatArg> args)
{
    // The style stays applied to the bank after measuring.
    FontBank* const bank = SetUpStyle(style);
    return bank != nullptr ? bank->MeasureWideText(wrap, format, args) : TextExtent();
}

TextExtent TextRenderer::MeasureText(bool wrap, const TextStyle& style, const char* format,
                                     std::span<const TextFormatArg> args)
{
    FontBank* const bank = SetUpStyle(style);
    return bank != nullptr ? bank->MeasureText(wrap, format, args) : TextExtent();
}

TextExtent TextRenderer::MeasureStringIdText(bool wrap, const TextStyle& style, uint32_t stringId,
                                             std::span<const TextFormatArg> args)
{
    FontBank* const bank = SetUpStyle(style);
    return bank != nullptr ? bank->MeasureStringIdText(wrap, stringId, args) : TextExtent();
}

int TextRenderer::GetCellWidth(const TextStyle& style)
{
    FontBank* const bank = SetUpStyle(style);
    return bank != nullptr ? bank->GetCellWidth() : 0;
}

int TextRenderer::GetLineHeight(const TextStyle& style)
{
    FontBank* const bank = SetUpStyle(style);
    return bank != nullptr ? bank->GetLineHeight() : 0;
}

bool TextRenderer::ProjectStyle(const TextViewTarget* view, const TextStyle& style, TextStyle& out) const
{
    float x = 0.0f;
    float y = 0.0f;
    // The style's wrap width is used as the third input of the projection, so it cannot also serve
    // as the box width. On failure out is left unchanged.
    if (view == nullptr || !view->ProjectToScreen(style.m_x, style.m_y, style.m_wrapWidth, x, y))
        return false;
    out = style;
    // The box is moved so that the projected point lies on its right edge or centre. If the box
    // were 400 wide, a projected x of 500 would start it at 100 for right and 300 for centred
    // text.
    if (style.m_justify == TextStyle::EJustify_Right)
        x -= kProjectedBoxWidth;
    else if (style.m_justify == TextStyle::EJustify_Centre)
        x -= kProjectedBoxWidth * 0.5f;
    out.m_x = x;
    out.m_y = y;
    out.m_wrapWidth = kProjectedBoxWidth;
    return true;
}

TextExtent TextRenderer::DrawWideTextAt(TextViewTarget* view, const TextStyle& style, const char16_t* format,
                                        std::span<const TextFormatArg> args)
{
    TextStyle placed;
    // A point that cannot be projected draws nothing and gives an empty extent.
    return ProjectStyle(view, style, placed) ? DrawWideText(view, placed, format, args) : TextExtent();
}

TextExtent TextRenderer::DrawTextAt(TextViewTarget* view, const TextStyle& style, const char* format,
                                    std::span<const TextFormatArg> args)
{
    TextStyle placed;
    return ProjectStyle(view, style, placed) ? DrawText(view, placed, format, args) : TextExtent();
}

// Registers a function that creates the renderer, not an instance, under the id that GetService
// callers use.
static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<TextRenderer>, EService_TextRenderer);
}};
