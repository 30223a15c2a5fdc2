/*
 * Checks that AssetTextStream opens the file named by the asset-kind service when the kind is
 * text, and refuses otherwise. The fixture puts a settable service in the table slot, installs the
 * real file backend and writes one asset to a temporary folder. A test sets kind and path before
 * calling Open, and restoring the slots afterwards keeps the tests apart.
 */
#include "core/files/AssetTextStream.h"
#include "core/files/AssetTextStreamKindQuery.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "platform/PlatformBackends.h"
#include "tests/support/HeadlessParts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
class FakeAssetKinds final : public AssetKindQuery
{
public:
    int GetKind() const override { return m_kind; }
    std::string GetPath() const override { return m_path; }

    int m_kind = 0;
    std::string m_path;
};

/// The asset-kind service in its table slot, the host's real files, and a folder with one asset.
class AssetTextStreamTest : public testing::Test
{
protected:
    // m_backends is declared before m_previousPlatform, so it is complete when InstallPlatform
    // receives its address. The process id in the folder name keeps test processes running side by
    // side from sharing files.
    AssetTextStreamTest()
        : m_backends(HeadlessParts(EPlatformBackend_Real)), m_previousPlatform(InstallPlatform(&m_backends)),
          m_previousService(GetService<AssetKindQuery>(EService_AssetKindService)),
          m_folder(std::filesystem::temp_directory_path() / ("asset-text-" + std::to_string(getpid())))
    {
        SetService<AssetKindQuery>(EService_AssetKindService, &m_kinds);
        std::filesystem::create_directories(m_folder);
        // The unnamed stream is closed at the end of the statement, so the text is on disk before
        // a test opens it.
        std::ofstream(m_folder / "crate.x") << "xof 0303txt 0032\nMesh {}\n";
    }

    ~AssetTextStreamTest() override
    {
        std::filesystem::remove_all(m_folder);
        SetService<AssetKindQuery>(EService_AssetKindService, m_previousService);
        InstallPlatform(m_previousPlatform);
    }

    PlatformBackends m_backends;
    PlatformBackends* m_previousPlatform;
    AssetKindQuery* m_previousService;
    std::filesystem::path m_folder;
    FakeAssetKinds m_kinds;
};
}

TEST_F(AssetTextStreamTest, OpensATextAssetAndReadsIt)
{
    m_kinds.m_kind = AssetTextStream::kTextAssetKind;
    m_kinds.m_path = (m_folder / "crate.x").string();
    AssetTextStream stream;
    ASSERT_TRUE(stream.Open());
    std::string word;
    // Extraction stops at the first blank, so only "xof" is read.
    stream.Stream() >> word;
    EXPECT_EQ(word, "xof");
}

TEST_F(AssetTextStreamTest, RefusesOtherKindsMissingFilesAndAMissingService)
{
    AssetTextStream stream;
    // The path is valid for the first attempt, which leaves the kind as the only reason to refuse.
    m_kinds.m_path = (m_folder / "crate.x").string();
    m_kinds.m_kind = 4; // a model block, not text
    EXPECT_FALSE(stream.Open());
    m_kinds.m_kind = AssetTextStream::kTextAssetKind;
    m_kinds.m_path = (m_folder / "missing.x").string();
    EXPECT_FALSE(stream.Open());
    SetService<AssetKindQuery>(EService_AssetKindService, nullptr);
    EXPECT_FALSE(stream.Open());
}
