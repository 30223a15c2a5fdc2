/*
 * Plays the front-end and pause profile screens from opening to closing and checks the page shown,
 * the list, the widget states and the profile left behind. The request and flow flags are set
 * before Open, since they decide whether a screen starts by loading, saving or creating a game.
 * The tests wait for numbered steps: 4 is the page without saves, 5 the pause screen's choice, 6
 * the list, 7 the name entry, 16 a finished save and 21 a finished load. Save descriptions, the
 * name entry buffer, checksums and the command-line start are also tested directly.
 */
#include "tests/game/profile/ProfileScreenFixture.h"

#include "game/profile/ProfileForcedStart.h"
#include "game/profile/SaveDescription.h"
#include "ui/hud/HudScreen.h"
#include "ui/hud/OverlayManager.h"

#include <string>
#include <vector>

namespace
{
constexpr int kSaveMode = ProfileLoadSaveScreen::EMode_Save;

void OpenForNewProfile()
{
    // Must be set before Open. The front end then goes straight to the name entry, step 7.
    ProfileScreenRequests::Get().m_loadProfile = false;
}

void OpenForLoad()
{
    // With saves present the front end goes on to the list, step 6, and without any it stops at
    // step 4. The pause screen stops at step 5 and waits for a choice.
    ProfileScreenRequests::Get().m_loadProfile = true;
}

// ---- Saving, listing and loading ----------------------------------------------------------------

TEST_F(ProfileScreenTest, ANamedSaveIsListedWithItsDescriptionAndLoadsBackTheSameBlocks)
{
    m_profile.SetMoney(4321);
    m_profile.SetLevelIndex(1);
    m_profile.UnlockWeapon(2);
    // Taken before the save and compared after the load, so it covers both whole blocks and not
    // just the three values set above.
    const std::vector<uint8_t> saved = LiveBlocks();

    OpenForNewProfile();
    FrontendProfileScreen save;
    Open(save);
    ASSERT_LT(RunToStep(save, 7), 400);
    EXPECT_STREQ(PageName(save), "NameEntry");
    Type(save, "RUN1\n");
    EXPECT_EQ(save.GetSaveName(), u"RUN1");
    EXPECT_STREQ(PageName(save), "LSDing");
    // Typing Return has already used two ticks, one for the press and one for the release. Up to
    // two ticks of the success wait may therefore have passed before counting starts, hence the 2
    // taken off below.
    const int ticks = RunToStep(save, 16);
    EXPECT_GE(ticks, ProfileLoadSaveScreen::kSuccessTicks - 2) << "the working page stays a second";
    EXPECT_STREQ(PageName(save), "LSDok");
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(Tick(save)) << "the new save's page waits for Continue";
    m_events.Post("mu_continue");
    EXPECT_FALSE(Tick(save));
    save.Close();
    EXPECT_TRUE(m_autosave.HasCurrentSave());
    EXPECT_EQ(m_autosave.GetCurrentSaveName(), u"RUN1");

    // Moves the live profile away from the saved state, so the final comparison can pass only if
    // the load really restores it.
    m_profile.SetMoney(7);
    m_profile.SetLevelIndex(0);
    OpenForLoad();
    FrontendProfileScreen load;
    Open(load);
    ASSERT_LT(RunToStep(load, 6), 400);
    EXPECT_STREQ(PageName(load), "LSD2");
    EXPECT_EQ(QueryText("mutxt_file 1"), u"RUN1");
    // The values are year, percent with tenths, vehicles, weapons and money; 4321 is the amount
    // set at the start.
    EXPECT_EQ(QueryText("mutxt_filedesc 1"), u"1976 0.0% 1 1 4321") << "the values without the text table";
    EXPECT_EQ(QueryState("mustat_file 2"), 2) << "load mode offers no empty line";
    // Posted events reach the screen at once: the page is checked right after Post, with no tick
    // between.
    m_events.Post("mu_file 1");
    EXPECT_STREQ(PageName(load), "LODyesno") << "a load asks first";
    m_events.Post("mu_no");
    EXPECT_STREQ(PageName(load), "LSD2") << "No goes back to the list";
    m_events.Post("mu_file 1");
    m_events.Post("mu_yes");
    EXPECT_STREQ(PageName(load), "LSDing");
    ASSERT_LT(RunToStep(load, 21), 400) << "a load goes straight on";
    EXPECT_STREQ(PageName(load), "LSDok");
    load.Close();
    EXPECT_EQ(LiveBlocks(), saved);
    EXPECT_EQ(m_profile.GetMoney(), 4321);
}

/// What a load of the save "Old" finds, and what the player sees.
struct LoadCase
{
    const char* m_name;
    // Applied to the file after the screen has listed it, so the list still offers a save that has
    // since changed or gone.
    void (*m_damage)(MemoryHostFileSystem& files, const std::string& path);
    const char* m_page;
    bool m_loaded;
};

void FlipPayloadByte(MemoryHostFileSystem& files, const std::string& path)
{
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(files.GetFileBytes(path, bytes));
    // Counted from the end of the file, this byte lies in the garage part of the payload, well
    // clear of the header. Flipping one bit makes the stored checksum wrong while the size stays
    // right.
    bytes[bytes.size() - 100] ^= 0x40;
    ASSERT_TRUE(files.AddFile(path, bytes));
}

void RemoveFile(MemoryHostFileSystem& files, const std::string& path)
{
    ASSERT_TRUE(files.DeleteFile(path));
}

// The test calls m_damage without a null check, so the intact case needs a function that does
// nothing.
void Untouched(MemoryHostFileSystem&, const std::string&)
{
}

class ProfileScreenLoadTest : public ProfileScreenTest, public ::testing::WithParamInterface<LoadCase>
{
};

TEST_P(ProfileScreenLoadTest, TheLoadShowsItsPageAndKeepsOrRevertsTheProfile)
{
    const LoadCase& c = GetParam();
    // The pause map's marker: a waypoint the player placed before loading.
    OverlayManager overlays;
    ASSERT_TRUE(overlays.CreateHudScreen());
    ASSERT_NE(overlays.GetHudScreen(), nullptr);
    overlays.GetHudScreen()->SetWaypoint(Vector4{100.0f, 0.0f, 50.0f, 1.0f});
    ASSERT_TRUE(overlays.GetHudScreen()->HasWaypoint());
    SetService<OverlayManager>(EService_OverlayManager, &overlays);
    PutSave(u"Old", MakePayload([](uint8_t* payload) { StoreI32(payload, ProgressLayout::kMoney, 999); }));
    // Three amounts tell the outcomes apart: 999 comes from the save, 5 is the committed value and
    // 6 the uncommitted one set later. A refused load must end at 5, so neither the save's value
    // nor the pending change may remain.
    m_profile.SetMoney(5);
    m_profile.CommitProgressAndSettings();
    OpenForLoad();
    FrontendProfileScreen screen;
    Open(screen);
    ASSERT_LT(RunToStep(screen, 6), 400);
    m_profile.SetMoney(6); // a change the profile has not committed
    // The damage comes after the list is built and before the line is chosen, so the load itself
    // has to notice it.
    c.m_damage(m_files, HostPath("Old"));
    m_events.Post("mu_file 1");
    m_events.Post("mu_yes");
    (void)RunToStep(screen, 21, 300);
    // A refused load does not reach step 21 and uses up its ticks, so the wait's result is ignored
    // and the page decides.
    EXPECT_STREQ(PageName(screen), c.m_page);
    EXPECT_EQ(m_profile.GetMoney(), c.m_loaded ? 999 : 5) << "a refused load reverts to the committed blocks";
    EXPECT_EQ(m_autosave.HasCurrentSave(), c.m_loaded);
    EXPECT_EQ(overlays.GetHudScreen()->HasWaypoint(), !c.m_loaded) << "a load clears the pause map's marker";
    screen.Close();
    // `overlays` is a local, so its slot must be emptied before it is destroyed.
    SetService<OverlayManager>(EService_OverlayManager, nullptr);
    overlays.DestroyHudScreen();
}

INSTANTIATE_TEST_SUITE_P(Saves, ProfileScreenLoadTest,
                         ::testing::Values(LoadCase{"Intact", &Untouched, "LSDok", true},
                                           LoadCase{"FlippedPayloadByte", &FlipPayloadByte, "Corrupt", false},
                                           LoadCase{"Vanished", &RemoveFile, "Corrupt", false}),
                         [](const ::testing::TestParamInfo<LoadCase>& test) { return std::string(test.param.m_name); });

TEST_F(ProfileScreenTest, AHundredSavesAreListedNewestFirstAndTheEmptyLineGoes)
{
    const std::vector<uint8_t> payload = MakePayload();
    // One save more than the list holds. The names run from "SAa" to "SDw": for i = 100, 100 / 26
    // is 3, giving 'D', and 100 % 26 is 22, giving 'w'. The times are 61 seconds apart, so no two
    // saves tie.
    for (int i = 0; i < 101; ++i)
        PutSave(u"S" + std::u16string(1, char16_t(u'A' + i / 26)) + std::u16string(1, char16_t(u'a' + i % 26)), payload,
                i * 61);
    OpenForNewProfile();
    PauseProfileScreen screen;
    GameFlowFlags::Get().m_profileScreenNewGame = true; // straight to the list in save mode
    Open(screen);
    ASSERT_LT(RunToStep(screen, 6, 400), 400);
    EXPECT_EQ(SaveList::Get().GetCount(), SaveList::kMaxEntries);
    // Compares neighbours: an entry must not be newer than the one before it.
    for (int i = 1; i < SaveList::Get().GetCount(); ++i)
        EXPECT_FALSE(SaveList::IsNewer(SaveList::Get().At(i)->m_lastWrite, SaveList::Get().At(i - 1)->m_lastWrite));
    EXPECT_EQ(QueryState("mustat_file 100"), -1) << "the hundredth save is shown";
    EXPECT_EQ(QueryState("mustat_file 101"), 2) << "no empty line at a hundred saves";
    for (int i = 0; i < 200; ++i)
        m_events.Post("mu_pagedown");
    EXPECT_EQ(screen.GetScroll(), 90);
    EXPECT_EQ(QueryState("mustat_pagedown"), 2);
    m_events.Post("mu_file 11"); // past the last line: nothing
    EXPECT_STREQ(PageName(screen), "LSD2");
    screen.Close();
}

TEST_F(ProfileScreenTest, SavesNamedOutsideTheAlphabetAreHidden)
{
    const std::vector<uint8_t> payload = MakePayload();
    // The accented letter and the space each hide a save, while letters, digits and the signs - _
    // = + are accepted. The files exist in storage all the same; listing is what leaves them out.
    PutSave(u"caf\u00E9", payload);
    PutSave(u"two words", payload);
    PutSave(u"Plain-1_=+", payload, 1);
    SaveList& list = SaveList::Get();
    list.ListSaves(m_storage, false);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.At(0)->m_saveName, u"Plain-1_=+");
}

TEST_F(ProfileScreenTest, ANameDifferingOnlyInCaseIsTakenInTheFrontEndAndRefusedInPause)
{
    PutSave(u"abc", MakePayload());
    for (const bool pause : {false, true})
    {
        SCOPED_TRACE(pause ? "pause" : "front end");
        OpenForNewProfile();
        GameFlowFlags::Get().m_profileScreenNewGame = pause;
        FrontendProfileScreen front;
        PauseProfileScreen paused;
        // The cast gives both branches the base type. The two screens are different classes, so
        // the conditional would not compile without it, and this way the reference binds to the
        // chosen screen itself.
        ProfileLoadSaveScreen& screen = pause ? static_cast<ProfileLoadSaveScreen&>(paused) : front;
        Open(screen);
        if (pause)
        {
            ASSERT_LT(RunToStep(screen, 6), 400);
            m_events.Post("mu_file 2"); // the empty line after "abc"
        }
        else
            ASSERT_LT(RunToStep(screen, 7), 400);
        ASSERT_EQ(screen.GetStep(), 7);
        Type(screen, "ABC\n");
        EXPECT_STREQ(PageName(screen), pause ? "FileExi" : "LSDing");
        screen.Close();
    }
}

// ---- Events from the menus ----------------------------------------------------------------------

TEST_F(ProfileScreenTest, LineNumbersOutsideTheListOnlyOfferTheEmptyLineRightAfterIt)
{
    const std::vector<uint8_t> payload = MakePayload();
    PutSave(u"one", payload);
    PutSave(u"two", payload, 1);
    OpenForLoad();
    PauseProfileScreen screen;
    Open(screen);
    ASSERT_LT(RunToStep(screen, 5), 400);
    // The empty line is offered in save mode, so the choice at step 5 has to be made before the
    // line numbers are tried.
    m_events.Post("mu_save");
    ASSERT_EQ(screen.GetMode(), kSaveMode);
    // With two saves, 3 is the empty line and 4 the first number past it. The two extremes of a
    // 32-bit int would expose arithmetic that overflows, and the last number does not fit in an
    // int at all. Text and an empty argument must not be taken for a line either.
    for (const char* line : {"-5", "0", "4", "2147483647", "-2147483648", "x", "", "99999999999999999999"})
    {
        m_events.Post((std::string("mu_file ") + line).c_str());
        EXPECT_STREQ(PageName(screen), "LSD2") << line;
        EXPECT_EQ(QueryText((std::string("mutxt_file ") + line).c_str()), u"<none>") << line;
        EXPECT_EQ(QueryState((std::string("mustat_file ") + line).c_str()), 2) << line;
    }
    m_events.Post("mu_file 3");
    EXPECT_STREQ(PageName(screen), "NameEnt") << "the line right after the last save names a new one";
    screen.Close();
}

TEST_F(ProfileScreenTest, APageOfTheWrongScreenIgnoresTheOtherPagesEvents)
{
    OpenForLoad();
    FrontendProfileScreen screen;
    Open(screen);
    // Nothing has been stored, so a load request ends at step 4 instead of the list.
    ASSERT_LT(RunToStep(screen, 4), 400);
    EXPECT_STREQ(PageName(screen), "NoSave");
    // These events belong to the list, the name entry and other pages. Had one been acted on here,
    // the page would have changed.
    for (const char* event : {"mu_file 1", "char_accept", "mu_continue", "mu_pagedown", "mu_load"})
        m_events.Post(event);
    EXPECT_STREQ(PageName(screen), "NoSave");
    m_events.Post("mu_no");
    EXPECT_STREQ(PageName(screen), "ASOffQ");
    // Answering the second question ends the screen, which shows as the next tick returning false.
    m_events.Post("mu_yes");
    EXPECT_FALSE(Tick(screen));
    screen.Close();
}

TEST_F(ProfileScreenTest, ACommandLineNameOutsideTheAlphabetOrTooLongLoadsNothing)
{
    // The first name has accented letters, the second a space, and the third is longer than the 32
    // characters accepted below. An empty result means that no save is named.
    for (const char16_t* path :
         {u"C:\\saves\\\u00E9t\u00E9.QVRSave", u"../a b.QVRSave", u"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA.QVRSave"})
        EXPECT_EQ(CommandLineSaveName(path), u"");
    EXPECT_EQ(CommandLineSaveName(u"C:\\saves\\RUN1.QVRSave"), u"RUN1");
    EXPECT_EQ(CommandLineSaveName(u"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"), std::u16string(32, u'A'));
}

// ---- Descriptions -------------------------------------------------------------------------------

TEST(SaveDescription, CompletionCountsStoryMissionsRoundingDown)
{
    // The figures fit a total of 34 missions: 33 / 34 is 97.05...%, cut to 97.0, 1 / 34 is
    // 2.94...%, cut to 2.9, and 17 / 34 is exactly 50. Forty entries stop at 100, and the
    // completion flag gives 100 with no entries.
    struct Case
    {
        int m_completed;
        bool m_flag;
        int32_t m_percent;
        int32_t m_tenths;
    };
    for (const Case& c : {Case{33, false, 97, 0}, Case{1, false, 2, 9}, Case{0, true, 100, 0}, Case{40, false, 100, 0},
                          Case{17, false, 50, 0}})
    {
        std::vector<uint8_t> payload(SavePayloadLayout::kSize);
        uint8_t* const progress = payload.data();
        StoreU32(progress, ProgressLayout::kProgressCount, uint32_t(c.m_completed));
        for (int i = 0; i < c.m_completed; ++i)
        {
            // Each progress entry takes 8 bytes, two words of 4. An entry holding 15 and 3 counts
            // as one completed story mission.
            StoreU32(progress, ProgressLayout::kProgressEntries + 8 * size_t(i), 15);
            StoreU32(progress, ProgressLayout::kProgressEntries + 8 * size_t(i) + 4, 3);
        }
        progress[ProgressLayout::kCompletion] = c.m_flag ? 1 : 0;
        const SaveDescriptionValues values = DescribeSavePayload(payload.data());
        EXPECT_EQ(values.m_percent, c.m_percent) << c.m_completed;
        EXPECT_EQ(values.m_tenths, c.m_tenths) << c.m_completed;
        EXPECT_EQ(values.m_year, kNowYear);
        // A model word of 0 is not the empty marker, so each slot of the zeroed garage counts as
        // filled until the cap of 76 applies.
        EXPECT_EQ(values.m_vehicles, 76) << "a zeroed garage reads as full: at most 76";
    }
}

TEST(SaveDescription, StoredVehiclesCountSlotsOneOnwardBetweenOneAndSeventySix)
{
    std::vector<uint8_t> garage(GarageLayout::kSize);
    // Fills slot 0 and slots 1 to `filled`, and marks the rest empty. Slot 0 is filled even for
    // setModels(0), where the count must still come out at the minimum of 1, not because of that
    // slot.
    auto setModels = [&](int filled) {
        for (int slot = 0; slot < GarageLayout::kSlotCount; ++slot)
            StoreU32(garage.data(), GarageLayout::SlotOffset(slot) + GarageLayout::kModelWord,
                     slot == 0 || slot <= filled ? 7 : GarageLayout::kEmptyModelWord);
    };
    setModels(0);
    EXPECT_EQ(CountStoredVehicles(garage.data()), 1) << "slot 0 does not count, the least shown is 1";
    setModels(5);
    EXPECT_EQ(CountStoredVehicles(garage.data()), 5);
    // Fills more than 76 countable slots, so the result shows the upper cap.
    setModels(127);
    EXPECT_EQ(CountStoredVehicles(garage.data()), 76);
}

TEST(SaveDescription, TheFormatFillsOnlySixIntegerConversionsAndPrintsTheRestLiterally)
{
    const std::array<int32_t, 6> values = {1976, 97, 0, 3, 2, -50};
    struct Case
    {
        const char16_t* m_format;
        const char16_t* m_text;
    };
    // A conversion that is not supported is copied as text and uses up no value, so in the second
    // case the %d still prints the first one, 1976. The seventh and eighth %d find no value left
    // and stay as written. Small widths work: %3i prints 97 as " 97". A huge width or a minus flag
    // makes the whole conversion plain text, and a lone percent sign at the end is kept.
    for (const Case& c : {
             Case{u"%d | %d.%d%% | %d cars | %d weapons | $%d", u"1976 | 97.0% | 3 cars | 2 weapons | $-50"},
             Case{u"%s%n%x%p %d", u"%s%n%x%p 1976"},
             Case{u"%d %d %d %d %d %d %d %d", u"1976 97 0 3 2 -50 %d %d"},
             Case{u"%04d|%3i|%u", u"1976| 97|0"},
             Case{u"%999999999d %d", u"%999999999d 1976"},
             Case{u"100%", u"100%"},
             Case{u"%", u"%"},
             Case{u"%-5d", u"%-5d"},
         })
        EXPECT_EQ(FormatSaveDescription(c.m_format, values), c.m_text) << std::string(c.m_format, c.m_format + 4);
}

TEST_F(ProfileScreenTest, TheChecksumIgnoresItsOwnWordAndTheWriteStoresIt)
{
    std::vector<uint8_t> payload = MakePayload();
    const uint32_t sum = ComputeSavePayloadChecksum(payload.data(), payload.size());
    // Any value may stand in the first word without changing the sum, so a reader can check a
    // payload without clearing that word first.
    StoreU32(payload.data(), 0, 0xDEADBEEF);
    EXPECT_EQ(ComputeSavePayloadChecksum(payload.data(), payload.size()), sum);

    SaveAccess access(&m_storage);
    access.CopyPayloadFrom(m_profile);
    access.SetLevelCount(kLevelCount);
    ASSERT_EQ(SaveAccess::RunToEnd([&] { return access.RunWrite(u"Sum"); }, "the write"), ESaveRun_Done);
    std::vector<uint8_t> read(SavePayloadLayout::kSize);
    // The same access object does both jobs, so its steps are started over between the write and
    // the load.
    access.ResetSteps();
    EXPECT_EQ(
        SaveAccess::RunToEnd([&] { return access.RunLoad(u"Sum", read.data(), uint32_t(read.size())); }, "the read"),
        ESaveRun_Done);
    // Sums the bytes read back, so it proves that the write filled in the word and that it matches
    // the stored data.
    EXPECT_EQ(LoadU32(read.data(), 0), ComputeSavePayloadChecksum(read.data(), read.size()));
}
} // namespace

namespace
{
// ---- Name entry ---------------------------------------------------------------------------------

TEST_F(ProfileScreenTest, NameEntryTypesByShiftAndCapsLockKeepsNoBlankFirstAndStopsAtSixteen)
{
    NameEntryBuffer name;
    // Presses the keys together for one tick and releases them for another, so the next press of
    // the same key counts as new. The result is that of the press tick; the release tick's is
    // dropped.
    auto press = [&](std::initializer_list<uint8_t> keys) {
        for (const uint8_t key : keys)
            Keys().QueueKey(key, true);
        m_platform.Clock().AdvanceSeconds(0.008);
        m_input.Update();
        const bool accepted = name.Update(m_input);
        for (const uint8_t key : keys)
            Keys().QueueKey(key, false);
        m_platform.Clock().AdvanceSeconds(0.008);
        m_input.Update();
        (void)name.Update(m_input);
        return accepted;
    };
    EXPECT_FALSE(press({57})) << "the space bar first: nothing";
    EXPECT_EQ(name.GetText(), u"");
    EXPECT_FALSE(press({28})) << "Return on an empty name does not end the entry";
    // The letter follows the key's label, not its position: key 16, which is Q in the fixture's
    // typing table, types "a" here.
    Keys().SetKeyName(16, u"A"); // a keyboard whose key 16 is labelled "A"
    (void)press({16});
    (void)press({42, 48}); // Shift+b
    (void)press({58});     // Caps Lock
    (void)press({46});     // c under Caps Lock
    (void)press({42, 32}); // d: Shift and Caps Lock cancel
    (void)press({12});     // the table's upper character of "-"
    (void)press({57});     // the space bar
    // Traced key by key: "a" plain, "B" by Shift, "C" by Caps Lock, "d" because the two cancel,
    // "_" from the minus key under Caps Lock, and "_" again from the space bar.
    EXPECT_EQ(name.GetText(), u"aBCd__");
    (void)press({14}); // Backspace
    EXPECT_EQ(name.GetText(), u"aBCd_");
    for (int i = 0; i < 20; ++i)
        (void)press({79}); // keypad 1
    // Five characters were there and eleven of the twenty presses fit, 5 + 11 = 16; the other nine
    // are ignored.
    EXPECT_EQ(name.GetText(), u"aBCd_11111111111");
    EXPECT_TRUE(press({156})) << "keypad Enter ends it";
}

// ---- Widget queries -----------------------------------------------------------------------------

TEST_F(ProfileScreenTest, TheTitleAndButtonQueriesFollowTheModeAndTheScreen)
{
    struct Case
    {
        bool m_pause;
        int m_mode;
        bool m_missionFailed;
        int32_t m_title, m_load, m_save, m_delete;
    };
    const int32_t none = -1;
    // One save must exist, or the load cases would stop at the page without saves and not reach
    // the list.
    PutSave(u"one", MakePayload());
    // The title is 0 for loading, 1 for saving or a new game and 2 for deleting. A button reads 0
    // when its own mode is active. The front end gives 2 to the others and the pause screen -1,
    // except that after a failed mission save and delete both read 2 there.
    for (const Case& c : {
             Case{false, ProfileLoadSaveScreen::EMode_Load, false, 0, 0, 2, 2},
             Case{false, ProfileLoadSaveScreen::EMode_Save, false, 1, 2, 0, 2},
             Case{false, ProfileLoadSaveScreen::EMode_Delete, false, 2, 2, 2, 0},
             Case{true, ProfileLoadSaveScreen::EMode_Load, false, 0, 0, none, none},
             Case{true, ProfileLoadSaveScreen::EMode_Save, false, 1, none, 0, none},
             Case{true, ProfileLoadSaveScreen::EMode_Save, true, 1, none, 2, 2},
             Case{true, ProfileLoadSaveScreen::EMode_NewGame, false, 1, none, 0, none},
         })
    {
        SCOPED_TRACE(std::to_string(c.m_pause) + " mode " + std::to_string(c.m_mode));
        GameFlowFlags::Get().m_missionFailedShown = c.m_missionFailed;
        GameFlowFlags::Get().m_profileScreenNewGame = c.m_mode == ProfileLoadSaveScreen::EMode_NewGame;
        // For a new game this asks for a load, yet the title expected is the saving one, so the
        // new-game flag set above has to win.
        ProfileScreenRequests::Get().m_loadProfile = c.m_mode != ProfileLoadSaveScreen::EMode_Save;
        FrontendProfileScreen front;
        PauseProfileScreen paused;
        ProfileLoadSaveScreen& screen = c.m_pause ? static_cast<ProfileLoadSaveScreen&>(paused) : front;
        Open(screen);
        // Each mode has its own way in: a new game goes directly to the list, the pause screen
        // takes an event at step 5, and a front-end save goes to the name entry. Front-end
        // deleting is reached by cancelling the list and then choosing delete.
        if (c.m_mode == ProfileLoadSaveScreen::EMode_NewGame)
            (void)RunToStep(screen, 6);
        else if (c.m_pause)
        {
            (void)RunToStep(screen, 5);
            // The literals must agree with EMode_Load and EMode_Save; if the enumeration were
            // renumbered, the wrong event would be posted.
            m_events.Post(c.m_mode == 1 ? "mu_load" : c.m_mode == 2 ? "mu_save" : "mu_delete");
        }
        else if (c.m_mode == ProfileLoadSaveScreen::EMode_Save)
            (void)RunToStep(screen, 7);
        else
        {
            (void)RunToStep(screen, 6);
            if (c.m_mode == ProfileLoadSaveScreen::EMode_Delete)
            {
                m_events.Post("mu_cancel");
                m_events.Post("mu_delete");
            }
        }
        EXPECT_EQ(screen.GetMode(), c.m_mode);
        EXPECT_EQ(QueryState("mustat_title"), c.m_title);
        EXPECT_EQ(QueryState("mustat_load"), c.m_load);
        EXPECT_EQ(QueryState("mustat_save"), c.m_save);
        EXPECT_EQ(QueryState("mustat_del"), c.m_delete);
        EXPECT_EQ(QueryState("mustat_pageup"), 2) << "at the top";
        EXPECT_EQ(QueryState("val_nameentry_title"), c.m_pause ? 0 : none);
        screen.Close();
    }
}
} // namespace

namespace
{
// ---- The save named on the command line ---------------------------------------------------------

TEST_F(ProfileScreenTest, AForcedStartTakesOnlyASaveNameOfTheAlphabetFromTheCommandLine)
{
    struct Case
    {
        const char16_t* m_argument;
        const char* m_file;
        bool m_current;
    };
    // The second file name is the UTF-8 form of the accented argument, so the check looks for the
    // file that a wrongly accepted name would have produced.
    for (const Case& c :
         {Case{u"-save:C:\\saves\\Run.QVRSave", "Run", true}, Case{u"-save:\u00E9t\u00E9", "\xC3\xA9t\xC3\xA9", false},
          Case{u"-save:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", false}})
    {
        SCOPED_TRACE(c.m_file);
        m_platform.Process().SetArguments({u"tamsol", c.m_argument});
        // A new service is initialised after the arguments are set, so that it sees this round's
        // command line.
        PlatformService platform;
        platform.Init();
        SetService<PlatformService>(EService_PlatformService, &platform);
        // Clears the current save left by the round before; otherwise the first, valid name would
        // make the later cases look accepted.
        m_autosave.SetCurrentSave(u"", nullptr);
        PrepareForcedStartProfile(1);
        // `platform` is destroyed at the end of the round, so the fixture's service goes back into
        // the slot first.
        SetService<PlatformService>(EService_PlatformService, &m_platformService);
        EXPECT_EQ(m_files.HasEntry(HostPath(c.m_file)), c.m_current) << "a new save is written only for a valid name";
        EXPECT_EQ(m_autosave.HasCurrentSave(), c.m_current);
        // The level is applied in all three cases, so a rejected save name does not stop the
        // forced start.
        EXPECT_EQ(m_profile.GetLevelIndex(), 1);
    }
}
} // namespace
