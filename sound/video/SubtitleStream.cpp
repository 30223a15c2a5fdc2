/*
 * Shows timed subtitles from an image that is either read through a queued job or handed in ready.
 * Load opens the string table and the file and queues the stream; Poll later finishes the read and
 * passes the image to TakeTracks, while Attach does this at once. Draw then moves a cursor through
 * each track by the source's time and hands the current entry to DrawEntry, which builds the text
 * style from its flags. Unload is the one way back to the inactive state, also for failed loads,
 * and an active stream needs it before the next Load or Attach can succeed.
 */
#include "sound/video/SubtitleStream.h"

#include "core/files/DataFileReport.h"
#include "core/files/FileSlots.h"
#include "core/platform/PlatformService.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/text/StringTableManager.h"
#include "core/text/TextRenderer.h"
#include "core/time/JobQueue.h"
#include "sound/video/SubtitleTimeSource.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
StringTableManager* Tables()
{
    return GetService<StringTableManager>(EService_StringTableManager);
}

int CurrentTextLanguage()
{
    const PlatformService* const platform = GetService<PlatformService>(EService_PlatformService);
    return platform != nullptr ? platform->TextLanguage() : 0;
}

/// An untextured screen rectangle in the target's sprite pass.
bool IsShownInLanguage(uint32_t flags, int textLanguage)
{
    // Bit -1, for a language outside the table, passes every entry; testing it first also keeps
    // the shift from taking a negative count.
    const int bit = SubtitleFile::LanguageBit(textLanguage);
    return bit < 0 || (flags & (1u << bit)) != 0;
}
} // namespace

SubtitleStream::~SubtitleStream()
{
    // Withdraws a pending job, so that the queue is not left with a pointer to a destroyed stream.
    Unload();
}

bool SubtitleStream::Load(SubtitleTimeSource* source, const char* subtitlePath, const char* textPath)
{
    if (m_active)
        return false;
    m_active = true;
    // The language is fixed here: a later change of the platform's language reaches the stream
    // only with the next Load or Attach.
    m_textLanguage = CurrentTextLanguage();
    StringTableManager* const tables = Tables();
    m_textTable = tables != nullptr ? tables->LoadTable(textPath) : StringTableManager::kNoTable;
    if (m_textTable == StringTableManager::kNoTable)
    {
        Unload();
        return false;
    }
    m_fileSlot = FileSlotOpen(subtitlePath, EFileSlotMode_Read);
    const int32_t capacity = FileSlotSize(m_fileSlot);
    const int32_t bytes = FileSlotFileSize(m_fileSlot);
    if (m_fileSlot == kNoFileSlot || capacity < 0 || bytes < 0)
    {
        ReportUnopenedDataFile(subtitlePath);
        Unload();
        return false;
    }
    m_ownedImage = new (std::nothrow) uint8_t[std::max<int32_t>(capacity, 1)];
    m_imageBytes = uint32_t(bytes);
    JobQueue* const jobs = GetService<JobQueue>(EService_JobQueue);
    if (m_ownedImage == nullptr || jobs == nullptr ||
        !FileSlotRead(m_fileSlot, m_ownedImage, m_imageBytes, uint32_t(capacity)))
    {
        Unload();
        return false;
    }
    // The read is already under way here, so a refused job goes through Unload, which closes the
    // slot before it frees the buffer.
    m_jobPending = jobs->AddJob(this);
    if (!m_jobPending)
    {
        Unload();
        return false;
    }
    // True means only that the read has started: a failed read or a wrong header shows up later,
    // when Poll unloads the stream.
    m_source = source;
    return true;
}

bool SubtitleStream::Poll()
{
    if (!m_jobPending)
        return true;
    const EFileSlotRead read = FinishFileSlotRead(m_fileSlot);
    if (read == EFileSlotRead_Busy)
        return false;
    // Cleared before Unload can run, so that Unload does not withdraw the job the queue is polling
    // at this moment.
    m_jobPending = false;
    m_image = m_ownedImage;
    if (read == EFileSlotRead_Failed || !TakeTracks())
        Unload();
    return true;
}

bool SubtitleStream::Attach(SubtitleTimeSource* source, const uint8_t* image, uint32_t imageBytes, char16_t* text,
                            uint32_t textBytes)
{
    if (m_active)
        return false;
    m_active = true;
    m_textLanguage = CurrentTextLanguage();
    StringTableManager* const tables = Tables();
    m_textTable = tables != nullptr && text != nullptr ? tables->LoadTableFromMemory(text, textBytes)
                                                       : StringTableManager::kNoTable;
    // Only m_image is set: m_ownedImage stays null, so the delete in Unload leaves the caller's
    // memory alone.
    m_image = image;
    m_imageBytes = image != nullptr ? imageBytes : 0;
    if (m_textTable == StringTableManager::kNoTable || !TakeTracks())
    {
        Unload();
        return false;
    }
    m_source = source;
    return true;
}

bool SubtitleStream::TakeTracks()
{
    using namespace SubtitleFile;
    if (m_image == nullptr || m_imageBytes < kHeaderBytes || ReadWord(m_image, 0) != kMagic ||
        ReadWord(m_image, 4) != kVersion)
        return false;
    for (uint32_t index = 0; index < kTracks; ++index)
    {
        Track& track = m_tracks[index];
        track = Track{};
        const uint32_t at = ReadWord(m_image, 8 + 4 * index);
        // The sum is taken in 64 bits, as an offset near the top of the 32-bit range would
        // otherwise wrap and pass.
        if (at == 0 || uint64_t(at) + kTrackHeaderBytes > m_imageBytes)
            continue;
        // For a 112-byte image with a track at 56, (112 - 56 - 8) / 24 leaves room for 2 entries,
        // so a stored count of 5 becomes 2.
        const uint64_t room = (uint64_t(m_imageBytes) - at - kTrackHeaderBytes) / kEntryBytes;
        track.m_entries = at + kTrackHeaderBytes;
        track.m_count = uint32_t(std::min<uint64_t>(ReadWord(m_image, at), room));
        track.m_cursor = 0;
    }
    return true;
}

void SubtitleStream::Unload()
{
    if (m_jobPending)
    {
        // The read goes on into the image until the slot closes; the queue must not poll us again.
        if (JobQueue* jobs = GetService<JobQueue>(EService_JobQueue))
            jobs->Withdraw(this);
        m_jobPending = false;
    }
    if (m_fileSlot != -1)
    {
        FileSlotClose(m_fileSlot);
        m_fileSlot = -1;
    }
    if (m_textTable != StringTableManager::kNoTable)
    {
        if (StringTableManager* tables = Tables())
            tables->UnloadTable(m_textTable);
        m_textTable = StringTableManager::kNoTable;
    }
    delete[] m_ownedImage;
    m_ownedImage = nullptr;
    m_image = nullptr;
    m_imageBytes = 0;
    for (Track& track : m_tracks)
        track = Track{};
    m_source = nullptr;
    m_active = false;
}

uint32_t SubtitleStream::TrackCount() const
{
    return uint32_t(std::count_if(std::begin(m_tracks), std::end(m_tracks),
                                  [](const Track& track) { return track.m_entries != 0; }));
}

uint32_t SubtitleStream::EntryCount(uint32_t track) const
{
    return track < SubtitleFile::kTracks ? m_tracks[track].m_count : 0;
}

void SubtitleStream::Draw(TextQuadTarget& target)
{
    uint32_t frame = 0;
    if (!IsReady() || m_source == nullptr || !m_source->CurrentFrame(frame))
        return;
    m_time = float(frame) * kSecondsPerFrame;
    for (uint32_t line = 0; line < SubtitleFile::kTracks; ++line)
    {
        Track& track = m_tracks[line];
        if (track.m_entries == 0 || track.m_cursor >= track.m_count)
            continue;
        SubtitleFile::Entry entry =
            SubtitleFile::ReadEntry(m_image, track.m_entries + track.m_cursor * SubtitleFile::kEntryBytes);
        // An entry whose window is not a pair of numbers has ended as soon as it is reached.
        const bool timed = std::isfinite(entry.m_start) && std::isfinite(entry.m_end);
        if (!timed || m_time > entry.m_end)
        {
            // At most one step per track and Draw: after a jump past the ends of three entries the
            // track needs three calls to catch up. The cursor does not go back, so a source that
            // rewinds does not bring ended entries back.
            if (++track.m_cursor >= track.m_count)
                continue;
            // Read at once, so that an entry starting where the last one ended can show in this
            // same frame.
            entry = SubtitleFile::ReadEntry(m_image, track.m_entries + track.m_cursor * SubtitleFile::kEntryBytes);
        }
        // The next entry may be untimed as well: it is passed over when its turn comes, never drawn.
        const bool nextTimed = std::isfinite(entry.m_start) && std::isfinite(entry.m_end);
        if (nextTimed && m_time >= entry.m_start - kTimeTolerance && m_time <= entry.m_end + kTimeTolerance)
            DrawEntry(target, entry, line);
    }
}

void SubtitleStream::DrawEntry(TextQuadTarget& target, const SubtitleFile::Entry& entry, uint32_t line)
{
    using namespace SubtitleFile;
    // The always-shown bit overrides only m_showAll; the language must match in either case.
    if ((!m_showAll && (entry.m_flags & kAlwaysShownBit) == 0) || !IsShownInLanguage(entry.m_flags, m_textLanguage))
        return;
    StringTableManager* const tables = Tables();
    TextRenderer* const text = GetService<TextRenderer>(EService_TextRenderer);
    const uint32_t stringId = entry.m_flags >> kStringIdShift;
    if (tables == nullptr || text == nullptr || stringId >= tables->StringCount(m_textTable))
        return;
    const float span = entry.m_end - entry.m_start;
    // A window from 2 to 4 seconds is at 0.25 at time 2.5. The clamp covers the tolerance Draw
    // allows at both ends, and an empty window counts as complete instead of dividing by zero.
    const float progress = span > 0.0f ? std::clamp((m_time - entry.m_start) / span, 0.0f, 1.0f) : 1.0f;
    const bool fromRight = (entry.m_flags & kSlideFromRightBit) != 0;
    float x = kLeft;
    // This slide ends at kLeft: with the direction bit x goes from 1.075 to 0.075, without it from
    // -0.925 to 0.075. The other slide starts at kLeft and leaves, to 1.075 or to -0.925.
    if ((entry.m_flags & kSlideBit) != 0)
        x = fromRight ? 1.075f - progress : progress - 0.925f;
    else if ((entry.m_flags & kSlideAltBit) != 0)
        x = fromRight ? progress + kLeft : kLeft - progress;
    float alpha = float(entry.m_colour[3]) / 255.0f;
    if ((entry.m_flags & kFadeInBit) != 0)
        alpha *= progress;
    else if ((entry.m_flags & kFadeOutBit) != 0)
        alpha *= 1.0f - progress;

    TextStyle style;
    style.m_fontSlot = text->CurrentSlot();
    style.m_stringTable = m_textTable;
    style.m_red = float(entry.m_colour[0]) / 255.0f;
    style.m_green = float(entry.m_colour[1]) / 255.0f;
    style.m_blue = float(entry.m_colour[2]) / 255.0f;
    style.m_alpha = alpha;
    style.m_x = x;
    style.m_y = kTop + float(line) * kLineStep;
    style.m_wrapWidth = kWidthLimit;
    style.m_scaleX = entry.m_parameters[0];
    style.m_scaleY = entry.m_parameters[1];
    const uint32_t align = (entry.m_flags >> kAlignShift) & 3u;
    style.m_justify = align == 1 ? TextStyle::EJustify_Right
                                 : align == 2 ? TextStyle::EJustify_Centre : TextStyle::EJustify_Left;
    const char16_t* const line16 = tables->GetString(m_textTable, stringId);
    if (m_drawBox)
    {
        const TextExtent extent = text->MeasureWideText(true, style, line16);
        float boxX = x;
        // The box has to follow the justification within kWidthLimit. A centred text 0.45 wide at
        // x 0.075 starts at 0.075 + 0.2 = 0.275, and its box half a margin earlier, at 0.2625.
        if (style.m_justify == TextStyle::EJustify_Right)
            boxX = x + kWidthLimit - extent.m_width;
        else if (style.m_justify == TextStyle::EJustify_Centre)
            boxX = x + (kWidthLimit - extent.m_width) * 0.5f;
        // The box keeps its own alpha: an entry's fades reach only the text.
        const float boxColour[4] = {0.0f, 0.0f, 0.0f, kBoxAlpha};
        DrawFlatTextQuad(target, boxX - kBoxMargin * 0.5f, style.m_y, extent.m_width + kBoxMargin, extent.m_height,
                         boxColour);
    }
    text->DrawWideText(&target, style, line16);
    // Neither this count nor m_lastDrawnString is reset by Unload.
    ++m_drawnCount;
    m_lastDrawnString = stringId;
}

static const StaticRegistration s_registration{[] {
    RegisterObjectType(&CreateOnHeap<SubtitleStream>, EObjectType_SubtitleStream);
}};
