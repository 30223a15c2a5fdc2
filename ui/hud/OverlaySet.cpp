/*
 * Reads a level's overlay file into a list of sprite, text and rotated-sprite items and draws
 * them. Load opens the file and queues the set as a job; Poll starts the read, waits for it and
 * has ReadImage turn the finished bytes into items. Drawing walks the items in file order, filters
 * them by group and adds the pursuit arrows last. Pointers from the look-ups point into the item
 * list, so they hold only until the next Load, ReadImage or Unload.
 */
#include "ui/hud/OverlaySet.h"

#include "core/files/DataFileReport.h"
#include "core/files/FileSlots.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTypes.h"
#include "core/text/StringTableManager.h"
#include "core/text/TextRenderer.h"
#include "core/time/JobQueue.h"
#include "render/core/RenderView.h"
#include "render/services/DrawRequest.h"
#include "render/services/ViewTextTarget.h"
#include "ui/hud/OverlayPursuitMarkers.h"
#include "ui/hud/OverlayQuad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
template <typename T>
T ReadAt(const uint8_t* bytes, size_t offset)
{
    // The copy through memcpy allows a field at any alignment. Nothing is checked here: the caller
    // must know that the offset lies inside the image.
    T value;
    std::memcpy(&value, bytes + offset, sizeof(T));
    return value;
}

/// A reference size from the file: values of 1 or less, and values that are no number, give the
/// default.
float ReferenceSize(float value, float fallback)
{
    // The result is used as a divisor, so the default also keeps zero and negative sizes out of
    // the divisions in the readers and in MakeRotatedCorners.
    return std::isfinite(value) && value > 1.0f ? value : fallback;
}

// Reads the fields that have the same place in all kinds of record. Bytes from 16 on are laid out
// differently for sprites and texts, so ReadImage calls this first and picks the second reader by
// the kind found here.
void ReadCommon(const uint8_t* record, OverlayItem& item)
{
    for (int c = 0; c < 4; ++c)
        item.m_colour[c] = ReadAt<float>(record, size_t(c) * 4);
    item.m_texture = ReadAt<uint16_t>(record, 56);
    item.m_visible = record[96] != 0;
    item.m_kind = record[97];
    item.m_group = ReadAt<int16_t>(record, 98);
    item.m_id = ReadAt<int16_t>(record, 100);
}

void ReadSprite(const uint8_t* record, float referenceWidth, float referenceHeight, OverlayItem& item)
{
    item.m_x = ReadAt<float>(record, 16);
    item.m_y = ReadAt<float>(record, 20);
    // The file gives the size in reference pixels and the set keeps a fraction of the screen: 64
    // pixels at a reference width of 640 become 0.1. The position is kept as it is read.
    item.m_width = ReadAt<float>(record, 24) / referenceWidth;
    item.m_height = ReadAt<float>(record, 28) / referenceHeight;
    for (int c = 0; c < 4; ++c)
        item.m_uv[c] = ReadAt<float>(record, 32 + size_t(c) * 4);
    // This size stays in pixels, because MakeRotatedCorners has to turn the sprite before it
    // divides by the reference size.
    item.m_pixelWidth = ReadAt<float>(record, 48);
    item.m_pixelHeight = ReadAt<float>(record, 52);
    item.m_pivotX = record[58];
    item.m_pivotY = record[59];
    item.m_angle = ReadAt<float>(record, 60);
}

/// The text fields; the run-time text and arguments (pointers where the file was made) are not read.
void ReadText(const uint8_t* record, float referenceWidth, int32_t textTable, OverlayItem& item)
{
    item.m_fontSlot = ReadAt<int32_t>(record, 16);
    // The table is the one this set loaded, not a number from the file; the item's string id is
    // looked up in it.
    item.m_stringTable = textTable;
    item.m_x = ReadAt<float>(record, 24);
    item.m_y = ReadAt<float>(record, 28);
    item.m_wrapWidth = ReadAt<float>(record, 32) / referenceWidth;
    item.m_scaleX = ReadAt<float>(record, 36);
    item.m_scaleY = ReadAt<float>(record, 40);
    item.m_extraAdvance = ReadAt<float>(record, 44);
    item.m_align = ReadAt<int32_t>(record, 48);
    item.m_layoutFlags = ReadAt<int32_t>(record, 52);
    item.m_stringId = ReadAt<int32_t>(record, 68);
}
} // namespace

const char* OverlayFileFaultText(EOverlayFileFault fault)
{
    switch (fault)
    {
    case EOverlayFileFault_None:
        return "no fault";
    case EOverlayFileFault_Short:
        return "shorter than its header";
    case EOverlayFileFault_Magic:
        return "the magic is wrong";
    case EOverlayFileFault_ItemsPastEnd:
        return "the items run past the end of the file";
    case EOverlayFileFault_Kind:
        return "an item is of a kind other than sprite, text or rotated sprite";
    }
    return "unknown fault";
}

OverlaySet::OverlaySet()
{
    Empty();
}

OverlaySet::~OverlaySet()
{
    // The queue was given this object's address, so the job has to be withdrawn before the object
    // goes.
    if (m_queued)
    {
        if (auto* jobs = GetService<JobQueue>(EService_JobQueue))
            jobs->Withdraw(this);
    }
    Unload();
}

// Brings back the state of a set without a file: no items, default reference size, all groups
// visible at full alpha. The cached marker goes with the items it points into. The text table,
// file slot and image are left alone; Load relies on this to keep its table from one file to the
// next.
void OverlaySet::Empty()
{
    m_items.clear();
    m_count = 0;
    m_pursuitMarker = nullptr;
    m_pursuitMarkerLooked = false;
    m_referenceWidth = kDefaultReferenceWidth;
    m_referenceHeight = kDefaultReferenceHeight;
    std::fill(std::begin(m_groupAlpha), std::end(m_groupAlpha), 1.0f);
    std::fill(std::begin(m_groupVisible), std::end(m_groupVisible), true);
}

int32_t OverlaySet::Load(const char* fileName)
{
    // Load may be called again while an earlier read is still queued. The old job and its slot go
    // first, or the old file's items could arrive in the newly emptied set.
    if (m_queued)
    {
        if (auto* jobs = GetService<JobQueue>(EService_JobQueue))
            jobs->Withdraw(this);
        m_queued = false;
    }
    if (m_fileSlot != kNoFileSlot)
    {
        FileSlotClose(m_fileSlot);
        m_fileSlot = kNoFileSlot;
    }
    Empty();
    // Set before the first step that can fail, so that Unload also cleans up after a Load that
    // answered -1.
    m_loaded = 1;
    m_jobState = EJobState_NotStarted;
    auto* const tables = GetService<StringTableManager>(EService_StringTableManager);
    // The text table is loaded once and kept over later loads until Unload lets it go.
    if (m_textTable == StringTableManager::kNoTable && tables != nullptr)
        m_textTable = tables->LoadTable(kTextTablePath);
    if (m_textTable == StringTableManager::kNoTable)
        return -1;
    m_fileName = fileName != nullptr ? fileName : "";
    m_fileSlot = fileName != nullptr ? FileSlotOpen(fileName, EFileSlotMode_Read) : kNoFileSlot;
    if (m_fileSlot == kNoFileSlot)
    {
        if (fileName != nullptr)
            ReportUnopenedDataFile(fileName);
        return -1;
    }
    const int32_t size = FileSlotFileSize(m_fileSlot);
    const int32_t capacity = FileSlotSize(m_fileSlot);
    auto* const jobs = GetService<JobQueue>(EService_JobQueue);
    if (size <= 0)
        ReportDataFile(fileName, std::string(), size == 0 ? "empty" : "cannot be read");
    if (size <= 0 || capacity < size || jobs == nullptr)
    {
        FileSlotClose(m_fileSlot);
        m_fileSlot = kNoFileSlot;
        return -1;
    }
    m_imageSize = uint32_t(size);
    m_imageCapacity = std::max<uint32_t>(uint32_t(capacity), 1);
    // The buffer takes the slot's whole capacity, zero-filled, while ReadImage is later given only
    // the file's own size.
    m_image.reset(new uint8_t[m_imageCapacity]());
    m_queued = jobs->AddJob(this);
    if (!m_queued)
    {
        FileSlotClose(m_fileSlot);
        m_fileSlot = kNoFileSlot;
        return -1;
    }
    // Zero means that the read is queued, not that it worked: the items appear when Poll has
    // finished.
    return 0;
}

// Works as a small state machine. The first call starts the read and answers false, further calls
// answer false while the read is busy, and the call that finds it over reads the image and answers
// true. A failed read or a damaged image also ends in the done state, with the set empty, so that
// state alone does not promise items.
bool OverlaySet::Poll()
{
    if (m_jobState == EJobState_NotStarted)
    {
        if (m_fileSlot == kNoFileSlot || !FileSlotRead(m_fileSlot, m_image.get(), m_imageSize, m_imageCapacity))
        {
            if (m_fileSlot != kNoFileSlot)
            {
                ReportDataFile(m_fileName.c_str(), std::string(), "cannot be read");
                FileSlotClose(m_fileSlot);
            }
            m_fileSlot = kNoFileSlot;
            m_jobState = EJobState_Done;
            m_queued = false;
            return true;
        }
        m_jobState = EJobState_Reading;
        return false;
    }
    if (m_jobState == EJobState_Reading)
    {
        const EFileSlotRead read = FinishFileSlotRead(m_fileSlot);
        if (read == EFileSlotRead_Busy)
            return false;
        EOverlayFileFault fault = EOverlayFileFault_None;
        if (read != EFileSlotRead_Done)
            ReportDataFile(m_fileName.c_str(), std::string(), "cannot be read");
        else if (!ReadImage(m_image.get(), m_imageSize, &fault))
            ReportDataFile(m_fileName.c_str(), std::string(), OverlayFileFaultText(fault));
        m_jobState = EJobState_Done;
    }
    // Cleared as the job ends, so that Load, Unload and the destructor do not withdraw a job that
    // is already over.
    m_queued = false;
    return true;
}

// Checks the header, then the extent of the item array, and only then makes room for the items.
// Group visibility and alpha are not touched, so what a caller sets between Load and the end of
// the read stays in force.
bool OverlaySet::ReadImage(const uint8_t* data, size_t size, EOverlayFileFault* fault)
{
    const int32_t textTable = m_textTable;
    m_items.clear();
    m_count = 0;
    // The cached marker points into the list just cleared. Resetting the flag too makes the next
    // draw search again, even if an earlier draw found nothing while the file was loading.
    m_pursuitMarker = nullptr;
    m_pursuitMarkerLooked = false;
    EOverlayFileFault found = EOverlayFileFault_None;
    if (data == nullptr || size < kHeaderBytes)
        found = EOverlayFileFault_Short;
    else if (ReadAt<uint32_t>(data, 0) != kMagic)
        found = EOverlayFileFault_Magic;
    // Both fields are widened to 64 bits, so a huge count cannot wrap round in the sum below and
    // pass the check. In a file of 1000 bytes with the items at 28, the records may take at most
    // 972 bytes. With a count of zero the offset is not looked at.
    const uint64_t count = found == EOverlayFileFault_None ? ReadAt<uint32_t>(data, 4) : 0;
    const uint64_t offset = found == EOverlayFileFault_None ? ReadAt<uint32_t>(data, 8) : 0;
    if (found == EOverlayFileFault_None && count > 0 && offset + count * OverlayItem::kRecordBytes > size)
        found = EOverlayFileFault_ItemsPastEnd;
    if (found == EOverlayFileFault_None && count > 0)
    {
        // The reference size has to be known before the loop, since the record readers divide by
        // it.
        m_referenceWidth = ReferenceSize(ReadAt<float>(data, 20), kDefaultReferenceWidth);
        m_referenceHeight = ReferenceSize(ReadAt<float>(data, 24), kDefaultReferenceHeight);
        m_items.resize(size_t(count));
        for (size_t i = 0; i < m_items.size() && found == EOverlayFileFault_None; ++i)
        {
            const uint8_t* const record = data + offset + i * OverlayItem::kRecordBytes;
            OverlayItem& item = m_items[i];
            ReadCommon(record, item);
            if (item.m_kind == EOverlayKind_Sprite || item.m_kind == EOverlayKind_RotatedSprite)
                ReadSprite(record, m_referenceWidth, m_referenceHeight, item);
            else if (item.m_kind == EOverlayKind_Text)
                ReadText(record, m_referenceWidth, textTable, item);
            else
                found = EOverlayFileFault_Kind;
        }
    }
    // One item of an unknown kind rejects the whole file, so the items read before it are dropped
    // as well.
    if (found != EOverlayFileFault_None)
        m_items.clear();
    m_count = int32_t(m_items.size());
    if (fault != nullptr)
        *fault = found;
    return found == EOverlayFileFault_None;
}

// Does nothing unless a Load came before, so a second call has no effect. The job and the file
// slot go before the image buffer, because a read under way writes into that buffer.
void OverlaySet::Unload()
{
    if (m_loaded == 0)
        return;
    if (m_queued)
    {
        if (auto* jobs = GetService<JobQueue>(EService_JobQueue))
            jobs->Withdraw(this);
        m_queued = false;
    }
    if (m_fileSlot != kNoFileSlot)
    {
        FileSlotClose(m_fileSlot);
        m_fileSlot = kNoFileSlot;
    }
    if (m_textTable != StringTableManager::kNoTable)
    {
        if (auto* tables = GetService<StringTableManager>(EService_StringTableManager))
            tables->UnloadTable(m_textTable);
        m_textTable = StringTableManager::kNoTable;
    }
    m_image.reset();
    m_imageSize = 0;
    m_imageCapacity = 0;
    Empty();
    m_jobState = EJobState_NotStarted;
    m_loaded = 0;
}

OverlayItem* OverlaySet::FindItem(int32_t id, int32_t kind)
{
    if (id < 0)
        return nullptr;
    for (int32_t i = 0; i < m_count; ++i)
    {
        OverlayItem& item = m_items[size_t(i)];
        if (item.m_id != id)
            continue;
        // The search ends at the first item with the id, even if its kind is wrong. If a text with
        // id 83 stands before a sprite with id 83, FindSprite(83) answers null.
        return kind == EOverlayKind_Any || item.m_kind == kind ? &item : nullptr;
    }
    return nullptr;
}

void OverlaySet::SetGroupVisible(int32_t group, bool visible)
{
    if (group >= 0 && group < kGroupCount)
        m_groupVisible[group] = visible;
}

bool OverlaySet::IsGroupVisible(int32_t group) const
{
    // An item whose group in the file lies outside 0 to 31 counts as hidden here, so Draw passes
    // it over.
    return group >= 0 && group < kGroupCount && m_groupVisible[group];
}

void OverlaySet::SetGroupAlpha(int32_t group, float alpha)
{
    // A value of 1.5 is stored as 1 and -0.2 as 0.
    if (group >= 0 && group < kGroupCount)
        m_groupAlpha[group] = std::clamp(alpha, 0.0f, 1.0f);
}

float OverlaySet::GetGroupAlpha(int32_t group) const
{
    return group >= 0 && group < kGroupCount ? m_groupAlpha[group] : 0.0f;
}

void OverlaySet::Draw(RenderView& view)
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        const OverlayItem& item = m_items[size_t(i)];
        // The item's own flag and its group's must both be set. DrawItem checks neither, so a
        // direct call also draws a hidden item.
        if (item.m_visible && IsGroupVisible(item.m_group))
            DrawItem(view, item);
    }
    DrawPursuitMarkers(view);
}

void OverlaySet::DrawItem(RenderView& view, const OverlayItem& item)
{
    // The group scales the alpha and leaves the colour as it is: an item alpha of 0.8 in a group
    // at 0.5 draws at 0.4.
    float colour[4] = {item.m_colour[0], item.m_colour[1], item.m_colour[2],
                       item.m_colour[3] * GetGroupAlpha(item.m_group)};
    if (item.m_kind == EOverlayKind_Sprite)
    {
        DrawOverlayQuad(view, item.TextureHandle(), {item.m_x, item.m_y, item.m_width, item.m_height}, item.m_uv,
                        colour);
    }
    else if (item.m_kind == EOverlayKind_RotatedSprite)
    {
        SpriteCorner corners[SpriteDrawRequest::kCornersPerSprite];
        MakeRotatedCorners(item, colour, m_referenceWidth, m_referenceHeight, corners);
        DrawOverlayCorners(view, item.TextureHandle(), corners);
    }
    else if (item.m_kind == EOverlayKind_Text)
    {
        ViewTextTarget target(view);
        DrawItemText(target, item, colour);
    }
}

void OverlaySet::DrawItemText(TextQuadTarget& target, const OverlayItem& item, const float (&colour)[4])
{
    auto* const text = GetService<TextRenderer>(EService_TextRenderer);
    // Font slots run from 0 to 3; a text with another slot, or one drawn while there is no text
    // renderer, is left out.
    if (text == nullptr || item.m_fontSlot < 0 || item.m_fontSlot > 3)
        return;
    TextStyle style;
    style.m_red = colour[0];
    style.m_green = colour[1];
    style.m_blue = colour[2];
    style.m_alpha = colour[3];
    style.m_fontSlot = item.m_fontSlot;
    style.m_stringTable = item.m_stringTable;
    style.m_x = item.m_x;
    style.m_y = item.m_y;
    style.m_wrapWidth = item.m_wrapWidth;
    style.m_scaleX = item.m_scaleX;
    style.m_scaleY = item.m_scaleY;
    style.m_extraAdvance = item.m_extraAdvance;
    // An alignment outside 0 to 2 falls back to left.
    style.m_justify = item.m_align >= 0 && item.m_align <= 2 ? item.m_align : int(TextStyle::EJustify_Left);
    style.m_layoutFlags = item.m_layoutFlags;
    // Arguments 0 to 3 are named one by one, so a change of kArgumentCount has to be followed
    // here.
    const TextFormatArg arguments[OverlayItem::kArgumentCount] = {
        item.Argument(0).AsFormatArg(), item.Argument(1).AsFormatArg(), item.Argument(2).AsFormatArg(),
        item.Argument(3).AsFormatArg()};
    // String id 0 means that the item carries its own text instead of one from the table.
    if (item.m_stringId != 0)
        text->DrawStringIdText(&target, style, uint32_t(item.m_stringId), arguments);
    else
        text->DrawText(&target, style, item.GetText(), arguments);
}

// Turns in pixels and scales each axis afterwards, since turning screen fractions would skew the
// sprite when the reference width and height differ. The position is that of the unturned top left
// corner. At 640 by 480, a sprite at (0.5, 0.5) with pivot (32, 16) turns about (0.55, 0.533), and
// at angle 0 its top left corner comes back to (0.5, 0.5).
void OverlaySet::MakeRotatedCorners(const OverlayItem& item, const float* colour, float referenceWidth,
                                    float referenceHeight, SpriteCorner* corners)
{
    const float px = float(item.m_pivotX);
    const float py = float(item.m_pivotY);
    const float w = item.m_pixelWidth;
    const float h = item.m_pixelHeight;
    const float c = std::cos(item.m_angle);
    const float s = std::sin(item.m_angle);
    const float originX = item.m_x + px / referenceWidth;
    const float originY = item.m_y + py / referenceHeight;
    const float relative[4][2] = {{-px, -py}, {w - px, -py}, {-px, h - py}, {w - px, h - py}};
    const float uv[4][2] = {{item.m_uv[0], item.m_uv[1]},
                            {item.m_uv[2], item.m_uv[1]},
                            {item.m_uv[0], item.m_uv[3]},
                            {item.m_uv[2], item.m_uv[3]}};
    const float scale = ViewTextTarget::kCornerColourScale;
    const Vector4 vertexColour{colour[0] * scale, colour[1] * scale, colour[2] * scale, colour[3] * scale};
    for (int v = 0; v < 4; ++v)
    {
        const float x = relative[v][0];
        const float y = relative[v][1];
        // With y pointing down, a positive angle turns counter-clockwise on the screen: after a
        // quarter turn the point (10, 0) becomes (0, -10), straight above the pivot.
        const float turnedX = x * c + y * s;
        const float turnedY = y * c - x * s;
        corners[v] = SpriteCorner{originX + turnedX / referenceWidth, originY + turnedY / referenceHeight, vertexColour,
                                  uv[v][0], uv[v][1]};
    }
}

void OverlaySet::DrawPursuitMarkers(RenderView& view)
{
    // The flag remembers a failed search too, so a file without the marker sprite is searched once
    // and not on every draw.
    if (!m_pursuitMarkerLooked)
    {
        m_pursuitMarker = FindSprite(kPursuitMarkerId);
        m_pursuitMarkerLooked = true;
    }
    if (m_pursuitMarker == nullptr)
        return;
    PursuitMarkerScene scene;
    if (!GatherPursuitMarkerScene(scene))
        return;
    for (uint32_t v = 0; v < scene.m_vehicleCount; ++v)
    {
        PursuitMarkerQuad quad;
        if (!PlacePursuitMarker(scene.m_playerPosition, scene.m_playerForward, scene.m_vehicles[v], quad))
            continue;
        // The alpha falls with distance: full up to 5 units, 0.5 at 47.5 and zero at 90. A vehicle
        // straight ahead gets x 0.46, the left edge, which puts the middle of an arrow 0.08 wide
        // at 0.5.
        const float colour[4] = {0.9f, 0.0f, 0.0f, quad.m_alpha};
        // The arrow takes only the texture from the marker item; place, size, colour and texture
        // rectangle come from here.
        const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        DrawOverlayQuad(view, m_pursuitMarker->TextureHandle(),
                        {quad.m_x, kPursuitMarkerTop, kPursuitMarkerSize, kPursuitMarkerSize}, uv, colour);
    }
}
