// The loaders the boot makes: the start-up load makes the renderer's archive loaders (effects and
// the white overlay texture), and the developer menu plays the front end's music from the sound
// emitter while it is entered.
#include "game/flow/BootStates.h"
#include "game/flow/DevMenuState.h"
#include "world/seams/LoadingScreen.h"
#include "tests/game/GameFlowFixture.h"
#include "world/resident/ResidentArchiveLoader.h"
#include "world/resident/SoundEmitterResource.h"
#include "world/resident/TextTableSlots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
class BootLoadersTest : public GameFlowFixture
{
};

/// The sound emitter, remembering what it was asked to load.
class BootTestEmitter final : public SoundEmitterResource
{
public:
    // Notes the path and reports failure, so nothing is really loaded and the test can look at the
    // request alone.
    bool Load(const char* path) override
    {
        Loads().push_back(path);
        return false;
    }
    // The list is static because the emitter is created through the service registry and destroyed
    // again by Exit. It can be read without an instance, but it also keeps its entries between
    // tests.
    static std::vector<std::string>& Loads()
    {
        static std::vector<std::string> s_loads;
        return s_loads;
    }
};
} // namespace

TEST_F(BootLoadersTest, TheStartUpLoadMakesTheRenderersArchiveLoaders)
{
    // Enter creates the services itself; the test only looks them up in their slots.
    StartupLoadState load;
    load.Enter();
    EXPECT_NE(GetService<ResidentArchiveLoader>(EService_RendererSfxLoader), nullptr);
    EXPECT_NE(GetService<ResidentArchiveLoader>(EService_WhiteTextureLoader), nullptr);
    // Enter leaves these services in place, and the fixture's own destructor code empties only the
    // JobQueue and EventDispatcher slots, so the test destroys them here.
    DestroyService<ResidentArchiveLoader>(EService_WhiteTextureLoader);
    DestroyService<ResidentArchiveLoader>(EService_RendererSfxLoader);
    DestroyService<TextTableSlots>(EService_TextTableSlots);
    DestroyService<LoadingScreen>(EService_LoadingScreenState);
}

TEST_F(BootLoadersTest, TheDeveloperMenuPlaysTheFrontEndMusicWhileItIsEntered)
{
    // Must come before Enter, which creates the emitter from whatever is registered under this id.
    RegisterService(&CreateOnHeap<BootTestEmitter, SoundEmitterResource>, EService_SoundEmitterResource);
    BootTestEmitter::Loads().clear();
    DevMenuState menu;
    menu.Enter();
    EXPECT_NE(GetService<SoundEmitterResource>(EService_SoundEmitterResource), nullptr);
    // Compares the whole list, so a second load or a different path would fail as well.
    EXPECT_EQ(BootTestEmitter::Loads(), (std::vector<std::string>{"SOUNDS\\FEMUSIC.DAT"}));
    menu.Exit();
    // Leaving the menu has to destroy the emitter, not merely stop it.
    EXPECT_EQ(GetService<SoundEmitterResource>(EService_SoundEmitterResource), nullptr);
}

TEST(FontReloadPath, ALevelsFontNameMakesTheBankPathAndANameTooLongForThePathKeepsTheCurrentBank)
{
    char path[FontReloadState::kFontPathChars] = "unchanged";
    ASSERT_TRUE(FontReloadState::BuildFontBankPath("", path));
    EXPECT_STREQ(path, "LANG:FONTS\\FONT.BNK");
    // The level's font name goes directly in front of FONT.BNK, with no separator.
    ASSERT_TRUE(FontReloadState::BuildFontBankPath("CYR", path));
    EXPECT_STREQ(path, "LANG:FONTS\\CYRFONT.BNK");
    // The longest name that fits: the buffer size less one for the terminator and less the 19
    // characters of the fixed text. The finished path then fills the buffer exactly.
    const std::string fits(FontReloadState::kFontPathChars - 1 - std::strlen("LANG:FONTS\\FONT.BNK"), 'A');
    EXPECT_TRUE(FontReloadState::BuildFontBankPath(fits.c_str(), path));
    // The call above wrote a path here, so the marker is put back to show whether the next call
    // touches the buffer.
    std::strcpy(path, "unchanged");
    // One character more leaves no room for the terminator. The function must then return false
    // and write nothing, not even a shortened path.
    const std::string tooLong = fits + "A";
    EXPECT_FALSE(FontReloadState::BuildFontBankPath(tooLong.c_str(), path));
    EXPECT_STREQ(path, "unchanged") << "a cut path would name another bank";
}
