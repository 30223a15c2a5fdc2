// Fuzz target: one save file, read by the header reader and then by the save storage over a
// memory file system (describe by name, list, read the payload). Every answer must agree with
// what the bytes hold, and nothing may read outside them.
#include "fuzz/FuzzCheck.h"
#include "core/files/SaveHeader.h"
#include "core/files/SaveStorage.h"
#include "core/files/SaveStorageText.h"
#include "platform/null/MemoryHostFileSystem.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr const char* kDocuments = "/fuzz/Documents";
constexpr const char* kSaveFile = "/fuzz/Documents/My Games/Tamsol Pelorand/Fuzz.QVRSave";

void CheckText(std::u16string_view text)
{
    Check(text.size() <= SaveHeader::kTextMaxLength);
    Check(text.find(u'\0') == std::u16string_view::npos);
    // Any units convert, unpaired surrogates included (each becomes one U+FFFD), so the unit
    // count survives the trip through UTF-8.
    Check(SaveTextFromUtf8(SaveTextToUtf8(text)).size() == text.size());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SaveHeader header;
    const ESaveHeaderResult read = ReadSaveHeader(data, size, header);
    Check((read == ESaveHeaderResult_Short) == (size < SaveHeader::kSize));
    // The one check that the listing, the description, the read and the data tool share.
    SavePayloadSpan payload;
    SaveHeader checked;
    const ESaveHeaderResult verdict = CheckSaveFile(data, size, size, checked, payload);
    const bool reachable = verdict == ESaveHeaderResult_Ok;
    Check(!reachable || read == ESaveHeaderResult_Ok);
    if (read != ESaveHeaderResult_Ok)
        Check(verdict == read);
    if (read == ESaveHeaderResult_Ok)
    {
        Check(std::memcmp(data, "RGMH", 4) == 0);
        CheckText(SaveHeaderText(header.m_title));
        CheckText(SaveHeaderText(header.m_name));
        CheckText(SaveHeaderText(header.m_description));
        SavePayloadSpan located;
        if (LocateSavePayload(header, size, located) == ESaveHeaderResult_Ok)
            Check(located.m_offset + located.m_size == size);
        if (reachable)
            Check(located.m_offset == payload.m_offset && payload.m_size <= UINT32_MAX &&
                  checked.m_headerSize >= SaveHeader::kSize);

        // Whatever the texts hold, writing them again reads back the same.
        const SaveHeaderBytes rebuilt = BuildSaveHeader(SaveHeaderText(header.m_name),
                                                        SaveHeaderText(header.m_description), header.m_extraBlockSize);
        SaveHeader again;
        Check(ReadSaveHeader(rebuilt.data(), rebuilt.size(), again) == ESaveHeaderResult_Ok);
        Check(SaveHeaderText(again.m_name) == SaveHeaderText(header.m_name));
        Check(SaveHeaderText(again.m_description) == SaveHeaderText(header.m_description));
        Check(again.m_extraBlockSize == header.m_extraBlockSize);
    }

    MemoryHostFileSystem files;
    files.SetDocumentsFolder(kDocuments);
    SaveStorage storage(&files);
    Check(storage.Initialise(0));
    Check(files.AddFile(kSaveFile, std::vector<uint8_t>(data, data + size)));

    SaveInfo info;
    Check(storage.SetSearchName(u"Fuzz"));
    const int32_t named = storage.GetSaveInfo(info);
    Check((named != SaveStorage::kNoSearch) == reachable);
    if (reachable)
    {
        Check(info.m_payloadSize == payload.m_size);
        Check(SaveFieldText(info.m_description, SaveInfo::kDescriptionUnits) ==
              SaveHeaderText(header.m_description).substr(0, SaveInfo::kDescriptionUnits - 1));
    }

    int32_t search = storage.FindFirstSave(info);
    Check((search != SaveStorage::kNoSearch) == reachable);
    if (search != SaveStorage::kNoSearch)
    {
        Check(SaveFieldText(info.m_saveName, SaveInfo::kSaveNameUnits) == u"Fuzz");
        Check(!storage.FindNextSave(search, info));
    }
    storage.CloseSearch(search);
    Check(search == SaveStorage::kNoSearch);

    const uint32_t wanted = reachable ? uint32_t(payload.m_size) : uint32_t(size);
    std::vector<uint8_t> buffer(wanted + 1);
    const bool loaded = storage.ReadSave(u"Fuzz", buffer.data(), wanted);
    Check(loaded == reachable);
    if (loaded)
        Check(wanted == 0 || std::memcmp(buffer.data(), data + payload.m_offset, wanted) == 0);
    else
        Check(storage.GetError() == ESaveError_NotASave);
    return 0;
}
