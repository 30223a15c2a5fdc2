/*
 * Moves a profile's progress and garage blocks to and from named save files. Writing copies the
 * profile into a SaveAccess, runs the write to its end and commits the blocks once that is done.
 * Loading goes the other way through a scratch buffer: description, size, read and content check
 * must pass in turn before the live blocks are touched, so each early return leaves the profile
 * unchanged.
 */
#include "game/profile/ProfileSaves.h"

#include "core/files/DataFileReport.h"
#include "core/files/SaveStorage.h"
#include "core/files/SaveStorageText.h"
#include "game/codec/ProfileChecksums.h"
#include "game/codec/ProfileLayout.h"
#include "game/codec/SavePayloadCheck.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/SaveAccess.h"

#include <cstring>
#include <vector>

namespace
{
/// The save's file as the one-line reports name it.
std::string SaveFileName(const SaveStorage& storage, std::u16string_view name)
{
    return SaveTextToUtf8(storage.GetFolder()) + "\\" + SaveTextToUtf8(name) + "." +
           SaveTextToUtf8(SaveStorage::kSaveExtension);
}

// If no host path can be had for the name, the report still goes out with an empty one.
void ReportRefusedSave(const SaveStorage& storage, std::u16string_view name, const char* reason)
{
    const std::string file = SaveFileName(storage, name);
    std::string host;
    if (!storage.GetSaveHostPath(name, host))
        host.clear();
    ReportDataFile(file.c_str(), host, (std::string(reason) + "; the profile stays as it was").c_str());
}
}  // namespace

bool WriteProfileSave(PlayerProfile& profile, SaveStorage& storage, std::u16string_view name)
{
    SaveAccess access(&storage);
    // The payload is taken before the write runs, so the write works from this copy.
    access.CopyPayloadFrom(profile);
    if (SaveAccess::RunToEnd([&] { return access.RunWrite(name); }, "a save to be written") != ESaveRun_Done)
        return false;
    profile.CommitProgressAndSettings();
    profile.CommitGarage();
    return true;
}

EProfileLoad LoadProfileSave(PlayerProfile& profile, SaveStorage& storage, std::u16string_view name, int levelCount)
{
    std::vector<uint8_t> payload(SavePayloadLayout::kSize);
    (void)storage.SetSearchName(name);
    // GetSaveInfo takes no name of its own; it answers for the search name set just before.
    SaveInfo info;
    // The zero-length read below only probes the file. Its error tells a file that is not a save,
    // which is refused and reported, from all other cases, which count as missing without a
    // report.
    if (storage.GetSaveInfo(info) != SaveStorage::kNamedSearch)
    {
        // Not described: either no file at all, or one that is not a save.
        if (!storage.ReadSave(name, payload.data(), 0) && storage.GetError() == ESaveError_NotASave)
        {
            ReportRefusedSave(storage, name, "not a save");
            return EProfileLoad_Refused;
        }
        return EProfileLoad_Missing;
    }
    // The size must match exactly, since the buffer and the block offsets are fixed by the layout.
    if (info.m_payloadSize != SavePayloadLayout::kSize)
    {
        ReportRefusedSave(storage, name, DescribeSavePayloadCheck(ESavePayloadCheck_WrongSize));
        return EProfileLoad_Refused;
    }
    if (!storage.ReadSave(name, payload.data(), uint32_t(payload.size())))
    {
        ReportRefusedSave(storage, name, "cannot be read");
        return EProfileLoad_Failed;
    }
    const ESavePayloadCheck check = CheckSavePayload(payload.data(), payload.size(), levelCount);
    if (check != ESavePayloadCheck_Ok)
    {
        ReportRefusedSave(storage, name, DescribeSavePayloadCheck(check));
        return EProfileLoad_Refused;
    }

    // Filled by the block getters but not used for the copies, whose lengths come from the
    // layouts.
    uint32_t size = 0;
    std::memcpy(profile.GetProgressBlock(size), payload.data(), ProgressLayout::kSize);
    std::memcpy(profile.GetGarageBlock(size), payload.data() + SavePayloadLayout::kGarage, GarageLayout::kSize);
    profile.CommitProgressAndSettings();
    profile.CommitGarage();
    // Comes after both commits, so the rewards are worked out on the loaded blocks.
    profile.EarnDistanceRewards();
    return EProfileLoad_Loaded;
}

std::u16string SaveNameFromPath(std::u16string_view path)
{
    const size_t separator = path.find_last_of(u"\\/");
    std::u16string_view name = separator == std::u16string_view::npos ? path : path.substr(separator + 1);
    // Searched after the folder is cut off, so a dot in a folder name does no harm:
    // "a.b/run.one.sav" gives "run.one". A dot in first place is kept, so ".sav" stays ".sav".
    const size_t dot = name.find_last_of(u'.');
    if (dot != std::u16string_view::npos && dot > 0)
        name = name.substr(0, dot);
    return std::u16string(name);
}
