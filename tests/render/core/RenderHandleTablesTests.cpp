/*
 * Checks how RendererState turns 32-bit handles into materials, material lists, submodels and
 * containers, and how it hands out view ids. In a container handle the high 16 bits name the
 * container and the low 16 bits the list or submodel, while reserved, special and bare texture
 * handles take paths of their own. The fixture registers one container and a map-backed texture
 * look-up, and most tests compare the returned pointers or fields with what was registered.
 * Look-ups that build a material must give a separate copy, so those tests make several look-ups
 * before they check the first.
 */
#include "render/core/Renderer.h"
#include "render/device/RenderDevice.h"
#include "render/core/RenderView.h"
#include "render/core/RendererState.h"
#include "render/device/HandlePools.h"
#include "render/resources/SpriteMaterial.h"
#include "render/device/Texture.h"
#include "render/effects/ResourceRegistry.h"
#include "render/resources/TextureReference.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{
/// Textures registered by key: the handle is the key's low byte + 100.
class MapTextureLookup final : public RenderTextureLookup
{
public:
    // On a miss the output is left as it was, so a caller may use it only after true.
    bool FindTexture(uint64_t key, uint32_t& texture) override
    {
        auto found = m_textures.find(key);
        if (found == m_textures.end())
            return false;
        texture = found->second;
        return true;
    }
    // Starts empty, so a key is missing until the test itself adds it.
    std::map<uint64_t, uint32_t> m_textures;
};

/// A container with one material list per index and two submodels.
class ListContainer final : public RenderContainer
{
public:
    explicit ListContainer(uint16_t id) { SetId(id); }
    uint32_t GetSubmodelCount() const override { return 2; }
    // Has no range check of its own: the index must be below GetSubmodelCount().
    RenderSubmodel* GetSubmodel(uint32_t index) override { return &m_submodels[index]; }
    RenderMaterialList* GetMaterialList(uint32_t index) override
    {
        return index < m_lists.size() ? &m_lists[index] : nullptr;
    }
    RenderSubmodel m_submodels[2];
    // Look-ups return addresses of these elements, so adding a list after a look-up may leave the
    // earlier pointer dangling.
    std::vector<RenderMaterialList> m_lists;
};

// The flags and state byte are nonzero, unlike those of the default material, so a copy of the
// default can be told from one of these.
RenderMaterial MaterialInBin(uint8_t bin, uint32_t texture)
{
    RenderMaterial material;
    material.m_renderBin = bin;
    material.m_texture = texture;
    material.m_blendMode = 3;
    material.m_renderFlags = 9;
    material.m_stateByte7 = 1;
    return material;
}
}

// Gives each test a fresh state with container 7 registered. Its single list 0 holds the two
// materials, in bins 14 and 20, so handle 0x00070000 names that list and 0x00070001 names submodel
// 1 or a list that does not exist.
class RenderHandleTablesTest : public testing::Test
{
protected:
    // The body runs once all members are built, so the look-up, the materials and the container
    // can be passed on by address although m_state is declared before them.
    RenderHandleTablesTest()
    {
        EXPECT_TRUE(m_state.Initialise());
        m_state.SetTextureLookup(&m_textures);
        m_container.m_lists.push_back(RenderMaterialList{m_materials, 2});
        m_state.RegisterContainer(m_container);
    }
    // Shuts down before any member is destroyed, while the look-up and container that the state
    // was given still exist.
    ~RenderHandleTablesTest() override { m_state.Shutdown(); }

    RendererState m_state;
    MapTextureLookup m_textures;
    RenderMaterial m_materials[2] = {MaterialInBin(14, 1), MaterialInBin(20, 2)};
    ListContainer m_container{7};
};

// For 0xFFFF handles the low byte is the bin and the next byte the blend mode: 0xFFFF0312 gives
// bin 0x12 and blend mode 3. Handle 0xFFFE0000 gives the fixed bin 72 with blend mode 0, and index
// 5 still finds a material.
TEST_F(RenderHandleTablesTest, ReservedHandlesCopyTheDefaultMaterialWithTheirBin)
{
    const RenderMaterial* capture = m_state.GetMaterial(0xFFFE0000u, 5, false);
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->m_renderBin, 72u);
    EXPECT_EQ(capture->m_blendMode, 0u);
    EXPECT_EQ(capture->m_renderFlags, 0u);

    const RenderMaterial* binOnly = m_state.GetMaterial(0xFFFF0312u, 0, false);
    ASSERT_NE(binOnly, nullptr);
    EXPECT_EQ(binOnly->m_renderBin, 0x12u);
    EXPECT_EQ(binOnly->m_blendMode, 0x03u);
    EXPECT_EQ(binOnly->m_renderFlags, 0u);
    EXPECT_EQ(binOnly->m_stateByte7, 0u);
    // The default list itself is left as it was.
    EXPECT_EQ(m_state.GetMaterialList(0xFFFF0000u, false)->GetEntry(0)->m_renderBin, 0u);
}

TEST_F(RenderHandleTablesTest, EveryReservedHandleLookUpKeepsItsOwnCopyForTheFrame)
{
    // Draws hold on to their material until the views execute, so a later look-up in the same
    // frame must not change an earlier one.
    const RenderMaterial* shadow = m_state.GetMaterial(0xFFFF0322u, 0, false);
    const RenderMaterial* capture = m_state.GetMaterial(0xFFFE0000u, 0, false);
    const RenderMaterial* overlay = m_state.GetMaterial(0xFFFF0138u, 0, true);
    // The checks start only after all three look-ups, so a copy shared between them would show the
    // last bin, 0x38, in each.
    ASSERT_NE(shadow, nullptr);
    ASSERT_NE(capture, nullptr);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(shadow->m_renderBin, 0x22u);
    EXPECT_EQ(shadow->m_blendMode, 3u);
    EXPECT_EQ(capture->m_renderBin, 72u);
    EXPECT_EQ(capture->m_blendMode, 0u);
    EXPECT_EQ(overlay->m_renderBin, 0x38u);
    EXPECT_EQ(overlay->m_blendMode, 1u);
}

// A material and a list are both taken for the first key before the second key is looked up, so
// both kinds of pointer are shown to survive it.
TEST_F(RenderHandleTablesTest, EveryBareTextureKeyLookUpKeepsItsOwnListForTheFrame)
{
    // Two polygons with different texture keys in one frame: the first must still draw its own
    // texture after the second is looked up.
    m_textures.m_textures = {{0x00300001u, 101u}, {0x00300002u, 102u}};
    const RenderMaterial* first = m_state.GetMaterial(0x00300001u, 0, true);
    const RenderMaterialList* firstList = m_state.GetMaterialList(0x00300001u, true);
    const RenderMaterial* second = m_state.GetMaterial(0x00300002u, 0, true);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(firstList, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->m_texture, 101u);
    EXPECT_EQ(firstList->GetEntry(0)->m_texture, 101u);
    EXPECT_EQ(second->m_texture, 102u);
    EXPECT_EQ(second->m_renderBin, 27u);
}

// Handle 0xFFFF0010 changes only the bin, to 0x10, so its texture is that of the default material.
TEST_F(RenderHandleTablesTest, TheDefaultMaterialDrawsAFourByFourWhiteTexture)
{
    const RenderMaterial* binOnly = m_state.GetMaterial(0xFFFF0010u, 0, false);
    ASSERT_NE(binOnly, nullptr);
    EXPECT_EQ(PoolHandle(binOnly->m_texture), m_state.GetWhiteTexture());
    const GpuTexture* texture = GpuHandlePools::Instance().GetTexture(PoolHandle(binOnly->m_texture));
    ASSERT_NE(texture, nullptr) << "the default material must name a texture, not the empty placeholder";
    EXPECT_EQ(texture->GetDesc().m_kind, ETextureKind_Image);
    EXPECT_EQ(texture->GetDesc().m_width, 4u);
    EXPECT_EQ(texture->GetDesc().m_height, 4u);
    EXPECT_EQ(texture->GetDesc().m_format, EFormat_A8R8G8B8);
}

// Key 0x0005000A would name container 5, which is not registered, so with the last argument true
// it is tried as a texture key.
TEST_F(RenderHandleTablesTest, BareTextureKeysAreFoundAmongTheRegistrysTextures)
{
    m_state.SetTextureLookup(nullptr);   // the state's own look-up: the resource registry
    const PoolHandle texture = m_state.GetSharedTextures().GetSlotTexture(ESharedTexture_Black);
    ASSERT_NE(texture, kNoHandle);
    TextureReference reference(0x0005000Au, GpuHandlePools::Instance().GetTexture(texture));
    EXPECT_EQ(m_state.GetMaterialList(0x0005000Au, true), nullptr) << "nothing registered yet";
    ASSERT_TRUE(ResourceRegistry::Get().Insert(EResourceCategory_TextureReference, &reference));

    const RenderMaterialList* list = m_state.GetMaterialList(0x0005000Au, true);
    // Removed before the next ASSERT, because a failed ASSERT returns at once and would leave the
    // reference registered after the local object is gone. The list found earlier stays readable
    // after the removal.
    ResourceRegistry::Get().Remove(reference.GetKeyLow(), reference.GetKeyHigh());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(PoolHandle(list->m_materials[0].m_texture), texture);
    EXPECT_EQ(list->m_materials[0].m_renderBin, 27u);
    EXPECT_EQ(m_state.GetMaterialList(0x0005000Bu, true), nullptr);
}

// The frame picks the entry modulo the list's count, so frame 5 of two gives 5 % 2 = 1.
TEST_F(RenderHandleTablesTest, SpriteMaterialsFollowTheFrameUnlessTheirListIsAnimated)
{
    // A container list of two: frame 5 draws entry 1.
    EXPECT_EQ(GetSpriteMaterial(m_state, SpriteMaterialSource{nullptr, 0x00070000u}, 5), &m_materials[1]);
    // An animated list plays at its own rate: entry 0 whatever the frame.
    m_container.m_lists[0].m_flags = RenderMaterialList::kFlagAnimated;
    EXPECT_EQ(GetSpriteMaterial(m_state, SpriteMaterialSource{nullptr, 0x00070000u}, 5), &m_materials[0]);
    // A handle that names no list draws nothing.
    EXPECT_EQ(GetSpriteMaterial(m_state, SpriteMaterialSource{nullptr, 0x00090000u}, 0), nullptr);
    // A sprite with a list of its own whose handle gives no material draws the white default.
    const RenderMaterialList own{m_materials, 2};
    // Container 9 does not exist, so the handle gives nothing. The result is the white default and
    // not entry 1 of the sprite's own list.
    const RenderMaterial* white = GetSpriteMaterial(m_state, SpriteMaterialSource{&own, 0x00090000u}, 1);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(PoolHandle(white->m_texture), m_state.GetWhiteTexture());
}

// A miss is not remembered: the key that gave null is found as soon as the map holds it. The list
// built for it has one entry, with bin 27, blend mode 0 and flags 0x10.
TEST_F(RenderHandleTablesTest, ATextureKeyWithoutContainerGivesOneMaterialInBin27)
{
    EXPECT_EQ(m_state.GetMaterialList(0x0005000Au, false), nullptr);
    EXPECT_EQ(m_state.GetMaterialList(0x0005000Au, true), nullptr) << "no texture registered yet";

    m_textures.m_textures[0x0005000Au] = 44;
    const RenderMaterialList* list = m_state.GetMaterialList(0x0005000Au, true);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->m_count, 1u);
    EXPECT_EQ(list->m_materials[0].m_texture, 44u);
    EXPECT_EQ(list->m_materials[0].m_renderBin, 27u);
    EXPECT_EQ(list->m_materials[0].m_blendMode, 0u);
    EXPECT_EQ(list->m_materials[0].m_renderFlags, 0x10u);
}

// Entries wrap but list and submodel numbers do not: entry 5 of two is entry 1, while list 1 and
// submodel 2 are out of range and give null.
TEST_F(RenderHandleTablesTest, ContainerListsWrapAndANotReadyContainerResolvesToTextures)
{
    EXPECT_EQ(m_state.GetMaterial(0x00070000u, 5, false), &m_materials[1]) << "entry 5 of two is entry 1";
    EXPECT_EQ(m_state.GetMaterial(0x00070000u, 4, false), &m_materials[0]);
    EXPECT_EQ(m_state.GetMaterialList(0x00070001u, false), nullptr) << "no list 1";
    EXPECT_NE(m_state.GetSubmodel(0x00070001u), nullptr);
    EXPECT_EQ(m_state.GetSubmodel(0x00070002u), nullptr);

    // A container that is registered but not ready gives neither submodels nor lists. The map has
    // no key 0x00070000, so the texture path finds nothing either.
    m_state.ClearContainerReady(m_container);
    EXPECT_EQ(m_state.GetSubmodel(0x00070001u), nullptr);
    EXPECT_EQ(m_state.GetMaterialList(0x00070000u, true), nullptr);
    m_state.UnregisterContainer(m_container);
    EXPECT_EQ(m_state.GetContainer(0x00070000u), nullptr);
}

// An index cannot be wrapped by a count of 0, so the empty list has to answer null although its
// material pointer is still set.
TEST_F(RenderHandleTablesTest, AnEmptyListAnswersNoMaterial)
{
    m_container.m_lists[0].m_count = 0;
    EXPECT_EQ(m_state.GetMaterial(0x00070000u, 3, false), nullptr);
}

// The second SetSpecialList for the same handle is ignored, and removing the entry does not bring
// the second list forward. The look-up returns the very address passed in, so a list must outlive
// its registration.
TEST_F(RenderHandleTablesTest, SpecialListsAreKeyedByTheWholeHandleAndKeepTheirFirstEntry)
{
    RenderMaterialList first{m_materials, 1};
    RenderMaterialList second{m_materials + 1, 1};
    m_state.SetSpecialList(0xF00D0004u, &first);
    m_state.SetSpecialList(0xF00D0004u, &second);
    EXPECT_EQ(m_state.GetMaterialList(0xF00D0004u, true), &first);
    EXPECT_EQ(m_state.GetMaterialList(0xF00D0005u, true), nullptr);
    m_state.RemoveSpecialList(0xF00D0004u);
    EXPECT_EQ(m_state.GetMaterialList(0xF00D0004u, true), nullptr);
}

// The result takes its bin, 14, from the container's material and its texture from the default
// list. It is a different object, so the container's own material is not altered.
TEST_F(RenderHandleTablesTest, DrawUntexturedUsesTheWhiteMaterialInTheSameBin)
{
    m_state.SetDrawUntextured(true);
    const RenderMaterial* material = m_state.GetMaterial(0x00070000u, 0, false);
    m_state.SetDrawUntextured(false);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->m_renderBin, 14u);
    EXPECT_EQ(material->m_texture, m_state.GetMaterialList(0xFFFF0000u, false)->GetEntry(0)->m_texture);
    EXPECT_NE(material, &m_materials[0]);
}

// Registers 257 submitters for 256 ids: indices 0 to 255 get their own number and index 256 gets
// kNoViewId. Once id 3 is freed, registering the last one again gives it 3.
TEST(RendererStateViews, ViewsTakeTheLowestFreeIdAndTheRegistryHolds256)
{
    RendererState state;
    // Both vectors get their full size up front, since the state keeps the addresses of their
    // elements and growth would move them.
    std::vector<DrawSubmitter> submitters(RendererState::kMaxViews + 1);
    std::vector<ViewParameters> records(RendererState::kMaxViews + 1);
    for (uint32_t i = 0; i <= RendererState::kMaxViews; ++i)
        state.RegisterView(submitters[i], records[i], 0);
    EXPECT_EQ(submitters[255].GetViewId(), 255u);
    EXPECT_EQ(submitters[256].GetViewId(), DrawSubmitter::kNoViewId) << "no id is left";

    state.UnregisterView(submitters[3]);
    EXPECT_EQ(state.GetSubmitter(3), nullptr);
    EXPECT_EQ(state.GetViewRecord(3), nullptr);
    state.RegisterView(submitters[256], records[256], 1);
    EXPECT_EQ(submitters[256].GetViewId(), 3u);
    EXPECT_EQ(submitters[256].GetViewType(), 1u);
    EXPECT_EQ(state.GetViewRecord(3), &records[256]);
}

// Corner numbers of the fallback box work as bits: 4 is x, 2 is y and 1 is z, a set bit meaning
// +1000000. Corner 1 is thus (-, -, +) and corner 4 is (+, -, -), each with w = 1.
TEST_F(RenderHandleTablesTest, ModelDataComesFromTheSubmodelOrIsTheHugeBox)
{
    Renderer renderer(GetRenderDevice(), m_state);
    m_container.m_submodels[1].m_boxCorners[7][0] = 5.0f;
    float corners[8][4] = {};
    renderer.CopyModelData(0x00070001u, corners);
    EXPECT_EQ(corners[7][0], 5.0f);

    renderer.CopyModelData(0x00090001u, corners);
    EXPECT_EQ(corners[0][0], -1000000.0f);
    EXPECT_EQ(corners[0][2], -1000000.0f);
    EXPECT_EQ(corners[1][0], -1000000.0f);
    EXPECT_EQ(corners[1][2], 1000000.0f) << "z changes fastest";
    EXPECT_EQ(corners[4][0], 1000000.0f) << "x changes slowest";
    EXPECT_EQ(corners[4][1], -1000000.0f);
    EXPECT_EQ(corners[7][3], 1.0f);

    // Setting the word of an unknown model does nothing, and reading it gives 0, so the 9 is found
    // only under the handle that names a submodel.
    renderer.SetModelWord(0x00070001u, 9);
    renderer.SetModelWord(0x00090001u, 9);
    EXPECT_EQ(renderer.GetModelWord(0x00070001u), 9u);
    EXPECT_EQ(renderer.GetModelWord(0x00090001u), 0u);
}
