// Fuzz target: bytes as an "SGSB" entry ("MS12"/"SS12" speech bank) read into a sample-set slot,
// and attached to the speech bank streamer without a sound bank. A refused entry leaves the slot
// as it was; a read one holds a bank record and sample table that lay inside the entry and the
// slot's memory, and every sample's subtitles are taken by the subtitle player from the slot's
// own table without reading outside it. Without a sound bank the streamer takes nothing.
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/files/DataFileReport.h"
#include "core/files/FourCC.h"
#include "core/registry/ServiceTable.h"
#include "core/text/StringTableManager.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzStringTables.h"
#include "ui/hud/SubtitlePlayer.h"
#include "world/Spooling/SoundBankStreamer.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
void Quiet(const char*)
{
}

uint32_t SpeechWord(const uint8_t* bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes + at, 4);
    return value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (2u << 20))
        return 0;
    SetDataReportHook(&Quiet);
    StringTableManager* const strings = FuzzStringTables();
    // The entry in memory of its own size, so that a read past it is caught.
    const std::vector<uint8_t> bytes(data, data + size);

    auto slot = std::make_unique<SoundBankStreamer::SampleSetSlot>();
    slot->m_capacity = SoundBankStreamer::kStreamedMemoryBytes;
    const bool read = SoundBankStreamer::ReadEntry(*slot, bytes.data(), bytes.size());
    Check(read == CheckSpeechBankEntry(bytes.data(), bytes.size(), slot->m_capacity));
    if (!read)
        Check(slot->m_memory.empty());
    else
    {
        const uint32_t record = SpeechWord(bytes.data(), 8);
        Check(slot->m_memory.size() >= SoundBankStreamer::kRecordHeaderBytes &&
              slot->m_memory.size() <= slot->m_capacity && record + slot->m_memory.size() <= size);
        Check(std::memcmp(slot->m_memory.data(), bytes.data() + record, slot->m_memory.size()) == 0);
        Check(SpeechWord(slot->m_memory.data(), 0) < uint32_t(SoundBankStreamer::kBankCount));
        SubtitlePlayer player;
        for (int32_t sample = -1; sample <= int32_t(SoundBankStreamer::kSamples); ++sample)
        {
            SoundBankStreamer::SubtitleBlocks blocks;
            if (!SoundBankStreamer::FindSubtitles(*slot, sample, blocks))
                continue;
            const auto* const table = reinterpret_cast<const uint8_t*>(slot->m_table);
            Check(blocks.m_subtitles > table &&
                  blocks.m_subtitles + blocks.m_subtitleBytes == table + SoundBankStreamer::kTableBytes);
            Check(reinterpret_cast<const uint8_t*>(blocks.m_text) + blocks.m_textBytes ==
                  table + SoundBankStreamer::kTableBytes);
            if (player.LoadFromChunk(blocks.m_subtitles, blocks.m_subtitleBytes, blocks.m_text, blocks.m_textBytes))
            {
                Check(player.IsLoaded() && strings->Table(player.GetTextTable()) != nullptr);
                player.Stop();
            }
            Check(!player.IsLoaded() && player.GetTextTable() == -1);
        }
    }

    ChunkArchiveWriter writer(EChunkLayout_Image);
    std::vector<uint8_t> image;
    std::string error;
    if (!writer.AddEntry(fourCC("SGSB"), 0, data, uint32_t(size), "Speech") || !writer.Write(image, error))
        return 0;
    ChunkArchive archive;
    Check(archive.AttachImage(image.data(), image.size()));
    auto streamer = std::make_unique<SoundBankStreamer>();
    streamer->AttachChunk(archive, 0);
    Check(streamer->AttachedSlot() == SoundBankStreamer::kNone && streamer->IsReady());
    for (int index = 0; index < SoundBankStreamer::kSlotCount; ++index)
        Check(streamer->Slot(index).m_bank == SoundBankStreamer::kNone && streamer->Slot(index).m_memory.empty());
    Check(!streamer->PlayBankSample(0, 0));
    return 0;
}
