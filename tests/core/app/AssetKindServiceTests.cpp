/*
 * Checks how a path's extension decides its asset kind and how AssetKindService reports it. A
 * table drives AssetKindOfPath directly; the service tests then set paths and read the kind back
 * through AssetKindQuery, the interface under which the object sits in its service slot.
 */
#include "core/app/application/AssetKindService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct KindCase
{
    const char* m_path;
    int m_kind;
};

class AssetKindOfPathTest : public testing::TestWithParam<KindCase>
{
};

const KindCase kKindCases[] = {
    {"models\\crate.x", EAssetKind_TextModel},
    {"MODELS\\CRATE.X", EAssetKind_TextModel},
    {"a.qwc", EAssetKind_Qwc},
    {"a.QwM", EAssetKind_Qwm},
    {"a.mps", EAssetKind_Packed},
    {"a.mpc", EAssetKind_Packed},
    {"CARS\\BODY.MXB", EAssetKind_Packed},
    {"notes.txt", EAssetKind_Other},
    {"a.xx", EAssetKind_Other},
    {"a.x.bak", EAssetKind_Other},
    {"folder.x\\file", EAssetKind_Other},
    {"mxb", EAssetKind_Other},
    {"", EAssetKind_Other},
    {"trailing.", EAssetKind_Other},
};

TEST_P(AssetKindOfPathTest, ComesFromTheExtensionWithoutRegardToCase)
{
    EXPECT_EQ(AssetKindOfPath(GetParam().m_path), GetParam().m_kind);
}

INSTANTIATE_TEST_SUITE_P(AssetPaths, AssetKindOfPathTest, testing::ValuesIn(kKindCases),
                         [](const testing::TestParamInfo<KindCase>& entry) {
                             return TestNames::Join("Path", entry.param.m_path, "Kind", entry.param.m_kind);
                         });

TEST(AssetKindServiceTest, KeepsThePathAndItsKindForTheTextStream)
{
    AssetKindService service;
    EXPECT_EQ(service.GetKind(), EAssetKind_Other);
    EXPECT_EQ(service.GetPath(), "");
    service.SetPath("Props\\Lamp.X");
    // A second view of the same object, so the later SetPath shows through it without fetching it
    // again.
    const AssetKindQuery& query = service;
    EXPECT_EQ(query.GetKind(), EAssetKind_TextModel);
    EXPECT_EQ(query.GetPath(), "Props\\Lamp.X");
    service.SetPath("Props\\lamp.txt");
    EXPECT_EQ(query.GetKind(), EAssetKind_Other);
}

TEST(AssetKindServiceTest, ItsSlotHoldsTheQueryInterface)
{
    // This test uses no registry scope, so it saves what the slot held and puts it back at the end
    // for the tests that follow.
    AssetKindQuery* const previous = GetService<AssetKindQuery>(EService_AssetKindService);
    AssetKindQuery* query = StoreCreatedService<AssetKindQuery>(EService_AssetKindService);
    ASSERT_NE(query, nullptr);
    AssetKindService* service = AssetKindService::Get();
    ASSERT_NE(service, nullptr);
    service->SetPath("a.qwm");
    EXPECT_EQ(query->GetKind(), EAssetKind_Qwm);
    DestroyService<AssetKindQuery>(EService_AssetKindService);
    EXPECT_EQ(AssetKindService::Get(), nullptr);
    SetService<AssetKindQuery>(EService_AssetKindService, previous);
}
}  // namespace
