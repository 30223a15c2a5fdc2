// Fuzz target: one whole save file, read by the header reader, loaded into a profile through the
// save storage over a memory file system, then handed to the counters, the pickup and the mission
// calls, and listed and described as the save screens do; then its garage block is used by the
// garage: entered, browsed and previewed by category, and asked every query of its pages. A refused
// save must leave every live block as it was; a loaded one must hold only values the checks allow,
// no call may read or write outside the blocks, and the garage keeps every stored slot as saved.
#include "fuzz/FuzzCheck.h"
#include "fuzz/OpenGarageMenus.h"
#include "core/files/SaveHeader.h"
#include "core/files/SaveStorage.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/codec/ProfileBlocks.h"
#include "game/codec/ProfileLayout.h"
#include "game/codec/SavePayloadCheck.h"
#include "game/garage/GarageData.h"
#include "game/garage/GarageEditor.h"
#include "game/garage/GarageSlots.h"
#include "game/ingame/GarageState.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/ProfileSaves.h"
#include "game/profile/SaveAccess.h"
#include "game/profile/SaveDescription.h"
#include "game/profile/SaveList.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "ui/GuiQueryChannel.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The file's stem has to match the name "Fuzz" that is passed to LoadProfileSave, or the load
// would not be asking for this file.
constexpr const char* kSaveFile = "/home/player/Documents/My Games/Tamsol Pelorand/Fuzz.QVRSave";
// The loader, the direct payload check and the listing's reader all get this same count. Their
// verdicts are compared with each other, so a different count in one place could make them
// disagree on a good save.
constexpr int kFuzzLevelCount = 2;

// Joins copies of the progress, garage and settings blocks, in that order, so that one vector
// comparison shows a change in any of them. Each getter overwrites size, so each block has to be
// copied before the next one is asked for.
std::vector<uint8_t> LiveBlocks(PlayerProfile& profile)
{
    uint32_t size = 0;
    const uint8_t* a = profile.GetProgressBlock(size);
    std::vector<uint8_t> bytes(a, a + size);
    const uint8_t* b = profile.GetGarageBlock(size);
    bytes.insert(bytes.end(), b, b + size);
    const uint8_t* s = profile.GetSettingsBlock(size);
    bytes.insert(bytes.end(), s, s + size);
    return bytes;
}

/// The garage's pages' queries and the selection's pages, as the garage menus ask them.
constexpr const char* kGarageQueries[] = {"ve_stat_val_credit",
                                          "ve_stat_txt_vehname",
                                          "ve_stat_exit",
                                          "ve_stat_save",
                                          "ve_stat_testrun",
                                          "ve_stat_buyparts",
                                          "ve_stat_repair",
                                          "ve_stat_maskid",
                                          "ve_stat_dialog_title_exit_testru",
                                          "ve_stat_progress_handling",
                                          "ve_stat_progress_speed",
                                          "ve_stat_progress_accel",
                                          "ve_stat_progress_red",
                                          "ve_stat_progress_felony",
                                          "ve_stat_progress_damage",
                                          "ve_stat_progress_nitro",
                                          "ve_stat_vsel_start",
                                          "ve_stat_vsel_commercial",
                                          "ve_stat_vsel_utility",
                                          "ve_stat_vsel_sports",
                                          "ve_stat_vsel_2doors",
                                          "ve_stat_vsel_4doors",
                                          "ve_stat_vsel_motorbikes",
                                          "ve_stat_vsel_race",
                                          "ve_stat_vsel_muscle",
                                          "ve_stat_cat0",
                                          "ve_stat_cat1",
                                          "ve_stat_cat2",
                                          "ve_stat_cat3",
                                          "ve_stat_buy_price",
                                          "ve_stat_tel_enter",
                                          "ve_stat_tel_northpoint",
                                          "ve_stat_tel_safehouse",
                                          "ve_stat_custombody_enter",
                                          "ve_stat_custombody1",
                                          "ve_stat_pp_sus_tick_springs",
                                          "ve_stat_pp_eng_t2",
                                          "ve_stat_pp_nit_small",
                                          "ve_stat_acc_tick_prooftyres",
                                          "ve_stat_tint_enter",
                                          "ve_stat_tint_val_parts",
                                          "ve_stat_ammo_enter",
                                          "ve_stat_ammo_val_magnum"};
constexpr const char* kGaragePages[] = {"commercial", "utility",    "sports", "2doors",
                                        "4doors",     "motorbikes", "race",   "muscle"};

// Returns a copy and not a pointer into the block, so the bytes taken before the garage runs can
// be compared with the live slot afterwards.
std::vector<uint8_t> SlotBytes(PlayerProfile& profile, int slot)
{
    uint32_t size = 0;
    const uint8_t* const block = profile.GetGarageBlock(size);
    const size_t offset = GarageLayout::SlotOffset(slot);
    return std::vector<uint8_t>(block + offset, block + offset + GarageLayout::kSlotSize);
}

/// The garage on the loaded profile: every answer stays in its range, the browsing finds only
/// usable slots, and every slot that held something is kept byte for byte.
void UseGarage(PlayerProfile& profile)
{
    // The services are registered before the first garage call, because GarageData::GetSlots and
    // GarageEditor::Get are not handed a profile or any other service.
    SetService<PlayerProfile>(EService_PlayerProfile, &profile);
    EventDispatcher events;
    SetService<EventDispatcher>(EService_EventDispatcher, &events);
    GuiQueryChannel channel;
    SetService<GuiQueryChannel>(EService_GuiQueryChannel, &channel);
    OpenGarageMenus menus;
    SetService<MenuManager>(EService_MenuManager, &menus);
    GarageEditor& editor = GarageEditor::Get();
    const GarageSlots slots = GarageData::GetSlots();
    // Indexed by slot number. A slot that is empty now keeps an empty vector, which the comparison
    // at the end takes as nothing to preserve, so the garage is free to fill it.
    std::vector<std::vector<uint8_t>> held(GarageLayout::kSlotCount);
    for (int slot = GarageSlots::kFirstStored; slot <= GarageSlots::kLastStored; ++slot)
    {
        if (!slots.IsEmptyWord(slot))
            held[slot] = SlotBytes(profile, slot);
    }
    const int count = editor.CountStoredVehicles();
    Check(count >= 1 && count <= GarageEditor::kMaxCountedVehicles);
    // Samples the model numbers 0, 7, 14 and so on up to 196, whether or not the save holds them.
    for (uint32_t model = 0; model < 200; model += 7)
    {
        const int reuse = editor.FindSlotForModel(model, true);
        Check(reuse >= 0 && reuse <= GarageSlots::kLastStored);
        // 0 means that no slot stores the model; any other answer must be a slot that really holds
        // a vehicle.
        const int stored = editor.FindStoredSlot(model);
        Check(stored == 0 || slots.HoldsVehicle(stored));
    }

    GarageState garage;
    garage.Enter();
    // Entering must not already count as leaving, whatever the loaded garage block contains.
    Check(!garage.IsLeaving());
    garage.Update();
    for (const char* page : kGaragePages)
    {
        // Builds the page's event name, for example "ve_vsel_" and "utility" give
        // "ve_vsel_utility".
        const std::string event = std::string("ve_vsel_") + page;
        garage.OnEvent(event.c_str(), "");
        for (int step = 0; step < 3; ++step)
        {
            garage.OnEvent("ve_vsel_next", "");
            const uint32_t selection = garage.GetSelection();
            // Browsing may end on no selection, on a model that some slot stores, or on the model
            // the garage was entered with, which need not be in a slot.
            Check(selection == GarageState::kNoSelection || editor.FindStoredSlot(selection) != 0 ||
                  selection == editor.GetEntryModelWord());
            // Ticks the garage between steps, so that work started by one selection gets to run
            // before the next one replaces it. With 8 pages of 3 steps this makes 4800 updates for
            // an input.
            for (int tick = 0; tick < 200; ++tick)
                garage.Update();
        }
    }
    // Every name is put through every kind of query, including kinds it was not meant for, and
    // while the garage is still entered. Only the float pair has its value checked: its first
    // number must be within 0 to 100, even for a name that is no progress bar.
    for (const char* query : kGarageQueries)
    {
        (void)channel.QueryInt(-1, query);
        (void)channel.QueryQuad(query);
        (void)channel.QueryPair(query);
        const float bar = channel.QueryFloatPair(query).m_first;
        Check(bar >= 0.0f && bar <= 100.0f);
    }
    // The garage is left and the editor's vehicle released while the services are still
    // registered, and before the slots are compared, so that anything these two calls write is
    // covered as well.
    garage.Exit();
    editor.ReleaseVehicle();

    // Only slots that held something before are compared, byte for byte.
    for (int slot = GarageSlots::kFirstStored; slot <= GarageSlots::kLastStored; ++slot)
        Check(held[slot].empty() || SlotBytes(profile, slot) == held[slot]);
    // The menus, channel and dispatcher are locals of this function, so their table entries are
    // cleared before they go out of scope. Otherwise the next input could find pointers to dead
    // objects.
    SetService<MenuManager>(EService_MenuManager, nullptr);
    SetService<GuiQueryChannel>(EService_GuiQueryChannel, nullptr);
    SetService<EventDispatcher>(EService_EventDispatcher, nullptr);
    SetService<PlayerProfile>(EService_PlayerProfile, nullptr);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SaveHeader header;
    SavePayloadSpan span;
    // The header is judged directly from the raw bytes, apart from the storage and the profile, to
    // give a second opinion on what the loader accepts below.
    const bool isSave = CheckSaveFile(data, size, size, header, span) == ESaveHeaderResult_Ok;

    MemoryHostFileSystem files;
    Check(files.AddFile(kSaveFile, std::vector<uint8_t>(data, data + size)));
    SaveStorage storage(&files);
    Check(storage.Initialise(1));
    PlayerProfile profile(&files);
    // Taken before the load, as the state that a refused save has to leave untouched.
    const std::vector<uint8_t> before = LiveBlocks(profile);
    const EProfileLoad loaded = LoadProfileSave(profile, storage, u"Fuzz", kFuzzLevelCount);
    if (loaded == EProfileLoad_Loaded)
    {
        // A load may only succeed on a file that the header reader accepts, with a payload of
        // exactly the full size that also passes the payload check by itself.
        Check(isSave && span.m_size == SavePayloadLayout::kSize);
        Check(CheckSavePayload(data + span.m_offset, size_t(span.m_size), kFuzzLevelCount) == ESavePayloadCheck_Ok);
        uint32_t blockSize = 0;
        // The progress block comes first in the payload, so it is compared from the payload's
        // start.
        Check(std::memcmp(profile.GetProgressBlock(blockSize), data + span.m_offset, ProgressLayout::kSize) == 0);
    }
    else
    {
        // Earned rewards may only come from a load; nothing else may change.
        Check(LiveBlocks(profile) == before);
    }

    uint32_t blockSize = 0;
    // The counters run on the live block whether the load succeeded or not, so a fresh profile is
    // covered too.
    const uint8_t* const progress = profile.GetProgressBlock(blockSize);
    Check(ProgressBlock::CountCompletedMissions(progress) <= 256);
    Check(ProgressBlock::CountCompletedStoryMissions(progress) <= 256);
    Check(ProgressBlock::CountCollectedVehicles(progress) <= 224);
    Check(ProgressBlock::CountUnlockedWeapons(progress) <= 32);
    // The same counters on the file's own bytes, which the payload check may have refused: their
    // results must stay bounded for arbitrary content. The size test keeps them from reading past
    // a payload shorter than a progress block.
    if (isSave && span.m_size >= ProgressLayout::kSize)
    {
        const uint8_t* const raw = data + span.m_offset;
        Check(ProgressBlock::CountCompletedMissions(raw) <= 256);
        Check(ProgressBlock::CountCompletedStoryMissions(raw) <= 256);
        (void)ProgressBlock::GetMoney(raw);
    }

    for (int i = 0; i < 3; ++i)
    {
        (void)profile.AddCollectedPickup(1000 + i, i);
        Check(profile.GetCollectedCount(0) <= 50 && profile.GetCollectedCount(1) <= 50);
        // A pickup just added must be found again, unless the list was full: a loaded save may
        // already hold 50.
        Check(profile.HasCollectedPickup(1000 + i, i) || profile.GetCollectedCount(0) == 50);
    }
    // Starts at -1 so that a negative reward number is asked about as well.
    for (int reward = -1; reward <= 18; ++reward)
        (void)profile.IsRewardUnlocked(reward);
    uint32_t record = 0;
    (void)profile.GetMissionRecord(359, record);
    // Grade 7 is too high on purpose; it must read back as 3.
    profile.SetMissionGrade(359, 7);
    Check(profile.GetMissionGrade(359) == 3);
    Check(profile.GetMoney() >= 0 && profile.GetMoney() <= 999999);

    // Runs after the grade and pickup changes, on the loaded profile or, after a refused save, on
    // the fresh one.
    UseGarage(profile);

    // The screens' listing and description: one entry at most, described only when it loads.
    SaveList list;
    // The file system holds a single file, so the list has one entry or none.
    list.ListSaves(storage, false);
    Check(list.GetCount() <= 1);
    if (const SaveListEntry* entry = list.At(0))
    {
        std::vector<uint8_t> payload(SavePayloadLayout::kSize);
        SaveAccess reader(&storage);
        reader.SetLevelCount(kFuzzLevelCount);
        // Repeats RunLoad until it no longer reports that it is running. The payload buffer is
        // sized beforehand because the reader fills it in place.
        const ESaveRun read = SaveAccess::RunToEnd(
            [&] { return reader.RunLoad(entry->m_saveName, payload.data(), uint32_t(payload.size())); }, "the save");
        Check(read != ESaveRun_Running);
        // The save screens' reader and the profile's loader must agree: a save that one takes and
        // the other refuses fails here.
        Check((read == ESaveRun_Done) == (loaded == EProfileLoad_Loaded));
        if (read == ESaveRun_Done)
        {
            const std::u16string description = BuildSaveDescription(payload.data());
            // The length is counted in UTF-16 units, not in characters.
            Check(!description.empty() && description.size() <= kSaveDescriptionUnits);
            const SaveDescriptionValues values = DescribeSavePayload(payload.data());
            // The tenths are a single digit kept apart from the whole percent, so 9 is their
            // highest value.
            Check(values.m_percent >= 0 && values.m_percent <= 100 && values.m_tenths >= 0 && values.m_tenths <= 9);
            Check(values.m_vehicles >= 1 && values.m_vehicles <= 76);
        }
    }
    return 0;
}
