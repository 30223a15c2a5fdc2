#pragma once

#include "core/time/Job.h"
#include "ui/hud/OverlayItem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TextQuadTarget;

class RenderView;
struct SpriteCorner;

/// Why an overlay file image reads as an empty set.
enum EOverlayFileFault : int32_t
{
    EOverlayFileFault_None = 0,
    EOverlayFileFault_Short,          ///< shorter than the header
    EOverlayFileFault_Magic,          ///< the first word is not the magic
    EOverlayFileFault_ItemsPastEnd,   ///< the item array runs past the end of the file
    EOverlayFileFault_Kind,           ///< an item of a kind other than 1-3
};

/// A short phrase naming the fault, for one line of a report.
const char* OverlayFileFaultText(EOverlayFileFault fault);

/// The overlay items of a level: one overlay file (".BIN") read whole as a JobQueue job, its items
/// in 32 groups, each group with a visibility and an alpha. Look-ups find nothing until the read is
/// over. Main thread only.
class OverlaySet final : public Job
{
public:
    static constexpr uint32_t kMagic = 0xF1A690BDu;
    static constexpr uint32_t kHeaderBytes = 28;
    static constexpr int32_t kGroupCount = 32;
    static constexpr float kDefaultReferenceWidth = 640.0f;
    static constexpr float kDefaultReferenceHeight = 480.0f;
    static constexpr const char* kTextTablePath = "LANG:TEXT\\OVERLAYS.TXT";
    /// The item the pursuit markers draw.
    static constexpr int32_t kPursuitMarkerId = 83;

    /// Job states.
    enum EJobState : int32_t
    {
        EJobState_NotStarted = 0,
        EJobState_Reading = 1,
        EJobState_Done = 2,
    };

    OverlaySet();
    /// Withdraws the job and unloads.
    ~OverlaySet() override;
    OverlaySet(const OverlaySet&) = delete;
    OverlaySet& operator=(const OverlaySet&) = delete;

    /// Empties the set, loads the overlay text table, opens the file and queues the read: 0, or -1
    /// when the table or the file cannot be had (the set then stays empty).
    int32_t Load(const char* fileName);
    /// The job's step; false while the read is under way.
    bool Poll() override;
    /// Lets the text table and the file image go.
    void Unload();

    /// Reads a whole file image into the set, as the end of the load does: false (the set empty)
    /// when the image is damaged, with the fault in `fault` when given. A well-formed image of no
    /// items answers true.
    bool ReadImage(const uint8_t* data, size_t size, EOverlayFileFault* fault = nullptr);

    /// The first item with the id; for a kind other than EOverlayKind_Any it answers only when that
    /// first item has the kind. Null for a negative id or none.
    OverlayItem* FindItem(int32_t id, int32_t kind = EOverlayKind_Any);
    OverlayItem* FindSprite(int32_t id) { return FindItem(id, EOverlayKind_Sprite); }
    OverlayItem* FindText(int32_t id) { return FindItem(id, EOverlayKind_Text); }
    OverlayItem* FindRotatedSprite(int32_t id) { return FindItem(id, EOverlayKind_RotatedSprite); }

    int32_t GetCount() const { return m_count; }
    OverlayItem& GetItem(int32_t index) { return m_items[size_t(index)]; }
    const OverlayItem& GetItem(int32_t index) const { return m_items[size_t(index)]; }

    /// Groups outside 0..31 are ignored (and read as hidden, alpha 0).
    void SetGroupVisible(int32_t group, bool visible);
    bool IsGroupVisible(int32_t group) const;
    /// Clamps the alpha to [0, 1].
    void SetGroupAlpha(int32_t group, float alpha);
    float GetGroupAlpha(int32_t group) const;

    /// Draws every visible item of a visible group in file order, then the pursuit markers.
    void Draw(RenderView& view);
    /// Draws one item by its kind, with its group's alpha.
    void DrawItem(RenderView& view, const OverlayItem& item);
    /// Lays a text item out onto `target` in `colour` as the HUD draws it.
    static void DrawItemText(TextQuadTarget& target, const OverlayItem& item, const float (&colour)[4]);
    void DrawPursuitMarkers(RenderView& view);
    /// The four corners (top left, top right, bottom left, bottom right) of a rotated sprite: its
    /// pixel size turned by its angle about its pivot and placed at its position.
    static void MakeRotatedCorners(const OverlayItem& item, const float* colour, float referenceWidth,
                                   float referenceHeight, SpriteCorner* corners);

    bool IsLoaded() const { return m_loaded != 0; }
    int32_t GetJobState() const { return m_jobState; }
    int32_t GetTextTable() const { return m_textTable; }
    float GetReferenceWidth() const { return m_referenceWidth; }
    float GetReferenceHeight() const { return m_referenceHeight; }

private:
    void Empty();

    int32_t m_loaded = 0;
    int32_t m_jobState = EJobState_NotStarted;
    int32_t m_fileSlot = -1;
    /// The file being read, as the game names it, for the data report.
    std::string m_fileName;
    std::unique_ptr<uint8_t[]> m_image;
    uint32_t m_imageSize = 0;
    uint32_t m_imageCapacity = 0;
    std::vector<OverlayItem> m_items;
    int32_t m_count = 0;
    int32_t m_textTable = -1;
    float m_referenceWidth = kDefaultReferenceWidth;
    float m_referenceHeight = kDefaultReferenceHeight;
    float m_groupAlpha[kGroupCount];
    bool m_groupVisible[kGroupCount];
    OverlayItem* m_pursuitMarker = nullptr;
    bool m_pursuitMarkerLooked = false;
    bool m_queued = false;
};
