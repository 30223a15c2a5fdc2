// Fuzz target: bytes as an "SSBK" entry ("VS11" header) attached to a sound bank chunk handler
// without a sound bank. Refused data attaches with none; kept data has its bank record and sample
// data inside the entry and inside a handler's bank memory, and the record reads as a bank image
// without reading outside it.
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/files/DataFileReport.h"
#include "core/files/FourCC.h"
#include "fuzz/FuzzCheck.h"
#include "sound/BankImage.h"
#include "world/Spooling/SoundBankChunk.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
void Quiet(const char*)
{
}

uint32_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    SetDataReportHook(&Quiet);
    ChunkArchiveWriter writer(EChunkLayout_Image);
    std::vector<uint8_t> image;
    std::string error;
    if (!writer.AddEntry(fourCC("SSBK"), 0, data, uint32_t(size), "Bank") || !writer.Write(image, error))
        return 0;
    ChunkArchive archive;
    Check(archive.AttachImage(image.data(), image.size()));

    SoundBankChunkManager manager;
    auto* const handler = static_cast<SoundBankChunk*>(manager.GetChunkInterface());
    handler->AttachChunk(archive, 0);
    Check(handler->HasData() == CheckVehicleBankChunk(archive.EntryBounds(0)));
    Check(!handler->HoldsBank() && handler->IsReady());
    if (handler->HasData())
    {
        const std::vector<uint8_t> bytes(data, data + size);
        Check(Word(bytes, 0) == fourCC("VS11"));
        const uint32_t record = Word(bytes, 8);
        if (record != 0)
        {
            const uint64_t recordBytes = uint64_t(Word(bytes, record + 8)) + Word(bytes, record + 12);
            Check(record + recordBytes <= size && recordBytes <= SoundBankChunk::kBankMemoryBytes);
            const std::vector<uint8_t> copy(bytes.begin() + record, bytes.begin() + record + recordBytes);
            BankImageSound sounds[BankImage::kMaxSounds];
            int count = 0;
            if (BankImage::Parse(copy.data(), uint32_t(copy.size()), sounds, count))
                for (int n = 0; n < count; ++n)
                    Check(sounds[n].m_offset + uint64_t(sounds[n].m_bytes) <= copy.size());
        }
    }
    handler->DetachChunk();
    Check(!handler->HasData() && handler->BankSlot() == -1);
    return 0;
}
