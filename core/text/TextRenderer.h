#pragma once

#include "core/files/ChunkArchive.h"
#include "core/time/Job.h"
#include "core/text/TextFormat.h"
#include "core/text/TextRendererQuads.h"
#include "core/text/TextRendererStyle.h"

#include <cstdint>
#include <span>

class ChunkLoader;
class ChunkResource;
class FontBank;

/// A quad target that can also place a world point on its screen: a render view with its camera.
class TextViewTarget : public TextQuadTarget
{
public:
    /// The point (w = 1) as normalised screen x and y; false when it has no place on the screen
    /// (in or behind the camera's plane).
    virtual bool ProjectToScreen(float x, float y, float z, float& screenX, float& screenY) const = 0;
};

/// Draws 2-D text on a virtual screen of 640 by 480 with up to four font banks, held by
/// reference count per path (compared without case). Slot 0's bank and loader live as long as the
/// renderer; the others from their load until their unload finishes. One load or unload is
/// pending at a time; PollFontLoad (or the JobQueue) advances it. The operations that wait for an
/// unload on the main thread (shut-down, acquiring while an unload is pending, destruction) have the
/// renderer unload the pages at once for the wait, since no frame is drawn meanwhile, and then put
/// its render mode back. Service 10; main thread only.
class TextRenderer
{
public:
    static constexpr int kSlotCount = 4;
    static constexpr int kNoSlot = -1;
    /// The font bank every text uses unless a level brings its own.
    static constexpr const char* kStandardFontBank = "LANG:FONTS\\FONT.BNK";
    static constexpr uint32_t kPathChars = 256;
    static constexpr uint32_t kSlot0BufferBytes = 524288;
    /// A slot's load argument (and so the id of its texture pages) is its number plus this.
    static constexpr uint32_t kArgumentBase = 40;
    /// The box a text placed at a world point is laid out in: one screen wide (normalised).
    static constexpr float kProjectedBoxWidth = 1.0f;

    TextRenderer();
    /// Finishes a pending operation, deletes the banks and loaders, closes the archives.
    virtual ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    /// False when already started; otherwise starts and, given a path, acquires that bank and
    /// waits for its load (false when it cannot be acquired).
    virtual bool AcquireFontBankAndWait(const char* path);
    /// Releases the bank acquired at start-up and detaches slot 0, waiting for both; not started.
    virtual bool Shutdown();
    /// Unloads every held bank and loads it again from its path, keeping the reference counts.
    virtual void ReloadFontBanks();
    virtual void SetScreenSize(float width, float height);
    virtual void GetScreenSize(float& width, float& height) const;
    virtual void SetFontScale(float scale);
    virtual float GetFontScale() const;
    /// The slot holding the path (one more reference) or the first free slot, loading it; the slot
    /// becomes current. kNoSlot when all four are held or the file does not open. A pending
    /// operation is finished first.
    virtual int AcquireFontBank(const char* path);
    /// Drops a reference; at zero the bank's unload starts.
    virtual void ReleaseFontBank(int slot);
    /// Advances the pending load or unload; true when nothing is pending.
    virtual bool PollFontLoad();
    /// Finishes the pending load or unload before it returns, for callers that hold the main
    /// thread: an unload's pages go at once (the renderer's mode is put back afterwards).
    void WaitForFontLoad() { WaitForPending(); }
    /// The slot's path, or the empty string for a slot without a reference.
    virtual const char* FontBankPath(int slot) const;

    // Drawing answers the text's extent in normalised units; nothing is drawn (and the extent is
    // empty) for a style whose font slot holds no bank.
    virtual TextExtent DrawWideText(TextQuadTarget* view, const TextStyle& style, const char16_t* format,
                                    std::span<const TextFormatArg> args = {});
    virtual TextExtent DrawText(TextQuadTarget* view, const TextStyle& style, const char* format,
                                std::span<const TextFormatArg> args = {});
    /// The style's string table's entry for the id is the format.
    virtual TextExtent DrawStringIdText(TextQuadTarget* view, const TextStyle& style, uint32_t stringId,
                                        std::span<const TextFormatArg> args = {});
    /// The second pair of draw entry points; they draw as DrawWideText and DrawText.
    virtual TextExtent DrawWideTextAlt(TextQuadTarget* view, const TextStyle& style, const char16_t* format,
                                       std::span<const TextFormatArg> args = {});
    virtual TextExtent DrawTextAlt(TextQuadTarget* view, const TextStyle& style, const char* format,
                                   std::span<const TextFormatArg> args = {});
    virtual TextExtent MeasureWideText(bool wrap, const TextStyle& style, const char16_t* format,
                                       std::span<const TextFormatArg> args = {});
    virtual TextExtent MeasureText(bool wrap, const TextStyle& style, const char* format,
                                   std::span<const TextFormatArg> args = {});
    virtual TextExtent MeasureStringIdText(bool wrap, const TextStyle& style, uint32_t stringId,
                                           std::span<const TextFormatArg> args = {});
    /// The bank's metrics in pixels; 0 without a bank.
    virtual int GetCellWidth(const TextStyle& style);
    virtual int GetLineHeight(const TextStyle& style);
    /// As DrawWideText and DrawText, with the style's x, y and wrap width taken as a world point:
    /// the text stands at the point's place on the view's screen in a box one screen wide (its right
    /// end at the point when right-justified, its middle when centred). Nothing is drawn for a point
    /// that has no place on the screen.
    virtual TextExtent DrawWideTextAt(TextViewTarget* view, const TextStyle& style, const char16_t* format,
                                      std::span<const TextFormatArg> args = {});
    virtual TextExtent DrawTextAt(TextViewTarget* view, const TextStyle& style, const char* format,
                                  std::span<const TextFormatArg> args = {});

    /// Where '#' action references find the texts of bound inputs (the input action map).
    void SetActionTextSource(ActionButtonTextSource* source);
    /// The resource that takes the slot's texture pages ("MDXN") from the same inner archive as its
    /// metrics: the renderer's. Each slot needs its own, as two banks may be loaded at once; null
    /// maps the font metrics alone. Give it while the slot holds no bank; a loaded bank's pages stay
    /// with the resource that took them until it is unloaded.
    void SetPageResource(int slot, ChunkResource* resource);
    ChunkResource* PageResource(int slot) const;

    FontBank* Bank(int slot) const;
    int ReferenceCount(int slot) const;
    int CurrentSlot() const { return m_current; }

private:
    enum EPending
    {
        EPending_None = 0,
        EPending_Loading = 1,
        EPending_Unloading = 2,
    };

    /// The job the JobQueue polls while an operation is pending.
    class PendingJob final : public Job
    {
    public:
        explicit PendingJob(TextRenderer& owner) : m_owner(owner) {}
        bool Poll() override;

    private:
        TextRenderer& m_owner;
    };

    struct Slot
    {
        FontBank* m_bank = nullptr;
        ChunkArchive m_archive;
        ChunkLoader* m_loader = nullptr;
        char m_path[kPathChars] = {};
        int m_references = 0;
        ChunkResource* m_pages = nullptr;   ///< takes the "MDXN" entry; null: metrics alone
    };

    [[nodiscard]] bool LoadFontBank(int slot, const char* path);
    /// Maps the slot's loader to its page resource and bank (slot 0 with its buffer).
    bool MapLoader(int slot);
    void StartUnload(int slot);
    /// Deletes a slot's bank and loader (slots 1-3) and closes its archive.
    void DropSlot(int slot);
    void WaitForPending();
    void QueueJob();
    FontBank* SetUpStyle(const TextStyle& style);
    /// The style moved to the projected place of its world point; false when it has none.
    bool ProjectStyle(const TextViewTarget* view, const TextStyle& style, TextStyle& out) const;

    Slot m_slots[kSlotCount];
    int m_current = 0;
    int m_startSlot = kNoSlot;
    float m_screenWidth;
    float m_screenHeight;
    float m_fontScale = 1.0f;
    EPending m_pending = EPending_None;
    int m_pendingSlot = 0;
    bool m_started = false;
    bool m_jobQueued = false;
    PendingJob m_job{*this};
    ActionButtonTextSource* m_actions = nullptr;
};
