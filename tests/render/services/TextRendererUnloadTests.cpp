// The text renderer's font banks unloaded through the real renderer service on the null backend in
// its normal render mode, where page textures wait for frames before they go: the waits that hold
// the main thread (shut-down, acquiring while an unload is pending, destruction) end without a frame
// being drawn and put the render mode back, and a string table unloaded behind a font bank's
// unload waiting in the job queue does not wait for it.
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/text/FontBank.h"
#include "core/text/StringTableManager.h"
#include "core/text/TextRenderer.h"
#include "core/time/JobQueue.h"
#include "platform/null/NullWindowSystem.h"
#include "render/core/RenderModes.h"
#include "render/core/Renderer.h"
#include "render/resources/SpoolableRenderResource.h"
#include "render/services/RendererServiceFacade.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/HangGuard.h"
#include "tools/content/FontBankWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr const char* kFontPath = "FONTS\\FONT.BNK";
constexpr const char* kOtherFontPath = "FONTS\\OTHERFONT.BNK";
constexpr uint32_t kFontPixelHeight = 16;

/// The renderer service made for the game window in the service table, with a job queue, the
/// builder's font bank under two paths and a string table in the game folder.
class TextRendererUnloadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_files.IsReady());
        std::vector<char16_t> characters;
        for (char16_t c = u'A'; c <= u'Z'; ++c)
            characters.push_back(c);
        FontBankSource font;
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(FontBankWriter::Render(FontBankWriter::kDemoFontPath, kFontPixelHeight, characters, font, error))
            << error;
        ASSERT_TRUE(FontBankWriter::WriteFile(font, file, error)) << error;
        m_files.Put("FONTS/FONT.BNK", file);
        m_files.Put("FONTS/OTHERFONT.BNK", file);
        const std::u16string table = u"\uFEFF<ID>00000</ID><TEXT>Pelorand</TEXT>\r\n";
        m_files.Put("TEXT/GENERIC.TXT",
                    std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(table.data()),
                                         reinterpret_cast<const uint8_t*>(table.data() + table.size())));

        auto& windows = static_cast<NullWindowSystem&>(GetPlatform()->GetWindowSystem());
        windows.RegisterWindowClass("TextRendererUnload", 0, nullptr);
        SetRendererWindow(windows.CreateMainWindow("TextRendererUnload", "Text", 640, 480));
        ASSERT_TRUE(m_renderer.CreateDevice());
        m_previousRenderer = GetService<RendererService>(EService_RendererService);
        m_previousQueue = GetService<JobQueue>(EService_JobQueue);
        SetService<RendererService>(EService_RendererService, &m_renderer);
        SetService<JobQueue>(EService_JobQueue, &m_queue);
        for (int slot = 0; slot < 2; ++slot)
            ASSERT_NE(m_renderer.CreateDefaultRenderResource(m_pages[slot]), nullptr);
        // The mode the game runs in once it has started.
        ASSERT_TRUE(m_renderer.SetRenderMode(ERenderMode_Normal));
    }
    void TearDown() override
    {
        SetService<RendererService>(EService_RendererService, m_previousRenderer);
        SetService<JobQueue>(EService_JobQueue, m_previousQueue);
        for (SpoolableRenderResource*& pages : m_pages)
            if (pages != nullptr)
                m_renderer.ReleaseRenderResource(pages);
        SetRendererWindow(nullptr);
    }

    /// A text renderer whose slots give their pages to the renderer.
    void GivePages(TextRenderer& text)
    {
        for (int slot = 0; slot < 2; ++slot)
            text.SetPageResource(slot, m_pages[slot]);
    }

    FileSystemTestScope m_files{EPlatformBackend_Null};
    RendererServiceFacade m_renderer;
    JobQueue m_queue;
    SpoolableRenderResource* m_pages[2] = {};
    RendererService* m_previousRenderer = nullptr;
    JobQueue* m_previousQueue = nullptr;
};
} // namespace

TEST_F(TextRendererUnloadTest, ShutdownInTheNormalModeUnloadsThePagesAndKeepsTheMode)
{
    TextRenderer text;
    GivePages(text);
    ASSERT_TRUE(text.AcquireFontBankAndWait(kFontPath));
    ASSERT_TRUE(text.Bank(0)->IsLoaded());
    ASSERT_TRUE(m_pages[0]->IsCreated());
    m_renderer.RenderFrame();

    {
        HangGuard guard("TextRenderer::Shutdown in the normal render mode");
        EXPECT_TRUE(text.Shutdown());
    }
    EXPECT_FALSE(text.Bank(0)->IsLoaded());
    EXPECT_FALSE(m_pages[0]->IsCreated()) << "the pages were unloaded, not left behind";
    EXPECT_EQ(m_renderer.GetRenderMode(), uint32_t(ERenderMode_Normal));
}

TEST_F(TextRendererUnloadTest, AcquiringWhileAnUnloadWaitsForFramesFinishesItAndPutsTheModeBack)
{
    // Level loading makes resources at once; the wait must not end that.
    ASSERT_TRUE(m_renderer.SetRenderMode(ERenderMode_ImmediateCreate));
    TextRenderer text;
    GivePages(text);
    ASSERT_EQ(text.AcquireFontBank(kFontPath), 0);
    ASSERT_EQ(text.AcquireFontBank(kOtherFontPath), 1);
    text.WaitForFontLoad();
    ASSERT_TRUE(m_pages[1]->IsCreated());
    ASSERT_TRUE(m_renderer.SetRenderMode(ERenderMode_Normal));

    // Released: the unload waits for frames, which come through the job queue in the game.
    text.ReleaseFontBank(1);
    EXPECT_FALSE(text.PollFontLoad());
    EXPECT_TRUE(m_pages[1]->IsCreated());
    ASSERT_TRUE(m_renderer.SetRenderMode(ERenderMode_ImmediateCreate));
    {
        HangGuard guard("TextRenderer::AcquireFontBank behind a pending unload");
        EXPECT_EQ(text.AcquireFontBank(kOtherFontPath), 1);
    }
    EXPECT_EQ(m_renderer.GetRenderMode(), uint32_t(ERenderMode_ImmediateCreate));
    text.WaitForFontLoad();
    EXPECT_TRUE(text.Bank(1)->IsLoaded());
    EXPECT_TRUE(m_pages[1]->IsCreated());
    ASSERT_TRUE(m_renderer.SetRenderMode(ERenderMode_Normal));

    // With frames the unload ends on its own, the job queue polling it.
    text.ReleaseFontBank(1);
    for (int frame = 0; frame < 10 && !m_queue.IsIdle(); ++frame)
    {
        m_renderer.RenderFrame();
        m_queue.Run();
    }
    EXPECT_TRUE(m_queue.IsIdle());
    EXPECT_FALSE(m_pages[1]->IsCreated());
    EXPECT_EQ(m_renderer.GetRenderMode(), uint32_t(ERenderMode_Normal));
}

TEST_F(TextRendererUnloadTest, DestroyingTheTextRendererWithABankHeldEndsInTheNormalMode)
{
    auto text = std::make_unique<TextRenderer>();
    GivePages(*text);
    ASSERT_EQ(text->AcquireFontBank(kFontPath), 0);
    text->WaitForFontLoad();
    ASSERT_TRUE(m_pages[0]->IsCreated());
    {
        HangGuard guard("destroying the text renderer with a bank held");
        text.reset();
    }
    EXPECT_FALSE(m_pages[0]->IsCreated());
    EXPECT_EQ(m_renderer.GetRenderMode(), uint32_t(ERenderMode_Normal));
}

TEST_F(TextRendererUnloadTest, AStringTableUnloadedBehindAWaitingFontUnloadDoesNotWaitForIt)
{
    StringTableManager strings;
    TextRenderer text;
    GivePages(text);
    ASSERT_EQ(text.AcquireFontBank(kOtherFontPath), 0);
    text.WaitForFontLoad();
    text.ReleaseFontBank(0);   // queued first, waiting for frames
    const int table = strings.LoadTable("TEXT\\GENERIC.TXT");
    ASSERT_EQ(table, 0);
    ASSERT_EQ(m_queue.PendingCount(), 2u);
    {
        HangGuard guard("StringTableManager::UnloadTable behind a waiting font bank unload");
        strings.UnloadTable(table);
    }
    EXPECT_EQ(strings.StringCount(table), 0u);
    EXPECT_EQ(m_queue.PendingCount(), 1u) << "only the font bank's unload is left";

    for (int frame = 0; frame < 10 && !m_queue.IsIdle(); ++frame)
    {
        m_renderer.RenderFrame();
        m_queue.Run();
    }
    EXPECT_TRUE(m_queue.IsIdle());
    EXPECT_FALSE(m_pages[0]->IsCreated());
}
