/*
 * Exercises a hash table of reference-counted entries, keyed by a low and a high 32-bit word with
 * a category stored beside each key. The cases run from lookup and removal through rewriting and
 * swapping entries to ordered walks, the fixed node limit and generated keys. The fixture owns the
 * entries and gives the registry raw pointers, so a last release is only counted and frees nothing
 * during a test. Each test gets a new fixture and so starts with an empty registry.
 */
#include "render/effects/ResourceRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
/// A registry object that counts its last releases.
class CountingEntry final : public RegistryEntry
{
public:
    CountingEntry(uint32_t keyLow, uint32_t keyHigh) : RegistryEntry(keyLow, keyHigh) {}
    void OnLastRelease() override { ++m_lastReleases; }
    int m_lastReleases = 0;
};

class ResourceRegistryTest : public testing::Test
{
protected:
    // The returned pointer stays valid while m_objects grows, because the vector moves its
    // unique_ptr elements and not the entries. The entry is not inserted here, and several entries
    // may carry the same key.
    CountingEntry* Make(uint32_t keyLow, uint32_t keyHigh)
    {
        m_objects.push_back(std::make_unique<CountingEntry>(keyLow, keyHigh));
        return m_objects.back().get();
    }

    // Keeps the visiting order, so that a test can check order as well as membership.
    std::vector<RegistryEntry*> Walk(EResourceCategory category) const
    {
        std::vector<RegistryEntry*> seen;
        m_registry->ForEach(category, [&](RegistryEntry& entry) { seen.push_back(&entry); });
        return seen;
    }

    std::unique_ptr<ResourceRegistry> m_registry = std::make_unique<ResourceRegistry>();
    std::vector<std::unique_ptr<CountingEntry>> m_objects;
};
} // namespace

TEST_F(ResourceRegistryTest, FindNeedsBothKeyWordsAndTheCategory)
{
    // With a chain count of 65537, low words 5 and 65542 both leave remainder 5. Find therefore
    // has to compare the key itself and not just pick the right chain.
    CountingEntry* set = Make(5, 0);
    // Same chain (low words differing by the chain count) and same low word with another high word.
    CountingEntry* sameChain = Make(5 + ResourceRegistry::kChainCount, 0);
    CountingEntry* otherHigh = Make(5, 1);
    ASSERT_TRUE(m_registry->Insert(EResourceCategory_ParameterSet, set));
    ASSERT_TRUE(m_registry->Insert(EResourceCategory_TextureReference, sameChain));
    ASSERT_TRUE(m_registry->Insert(EResourceCategory_Effect, otherHigh));
    EXPECT_EQ(m_registry->GetNodeCount(), 3u);

    EXPECT_EQ(m_registry->Find(5, 0, EResourceCategory_ParameterSet), set);
    EXPECT_EQ(m_registry->Find(5, 0, EResourceCategory_Any), set);
    EXPECT_EQ(m_registry->Find(5, 0, EResourceCategory_Effect), nullptr);   // wrong category: as if absent
    EXPECT_EQ(m_registry->Find(5 + ResourceRegistry::kChainCount, 0, EResourceCategory_TextureReference), sameChain);
    EXPECT_EQ(m_registry->Find(5, 1, EResourceCategory_Effect), otherHigh);
    EXPECT_EQ(m_registry->Find(6, 0, EResourceCategory_Any), nullptr);

    EXPECT_TRUE(m_registry->Remove(5, 0));
    EXPECT_FALSE(m_registry->Remove(5, 0));
    EXPECT_EQ(m_registry->Find(5, 0, EResourceCategory_Any), nullptr);
    EXPECT_EQ(m_registry->Find(5 + ResourceRegistry::kChainCount, 0, EResourceCategory_Any), sameChain);
    EXPECT_EQ(m_registry->Find(5, 1, EResourceCategory_Any), otherHigh);
    EXPECT_EQ(set->m_lastReleases, 0);   // removing does not touch the object
    EXPECT_EQ(m_registry->GetNodeCount(), 2u);
    // Each position of a chain unlinks cleanly.
    ASSERT_TRUE(m_registry->Insert(EResourceCategory_ParameterSet, set));
    EXPECT_TRUE(m_registry->Remove(5 + ResourceRegistry::kChainCount, 0));
    EXPECT_EQ(m_registry->Find(5, 0, EResourceCategory_Any), set);
    EXPECT_EQ(m_registry->Find(5, 1, EResourceCategory_Any), otherHigh);
    EXPECT_TRUE(m_registry->Remove(5, 0));
    EXPECT_TRUE(m_registry->Remove(5, 1));
    EXPECT_EQ(m_registry->GetNodeCount(), 0u);
}

// The two key words alone identify a node; the category is only data in it. Key (42, 7) keeps its
// single node, whose category and object are overwritten, so a lookup under the former category
// finds nothing.
TEST_F(ResourceRegistryTest, InsertUnderATakenKeyMovesItToTheNewCategoryAndObject)
{
    CountingEntry* first = Make(42, 7);
    CountingEntry* second = Make(42, 7);
    ASSERT_TRUE(m_registry->Insert(EResourceCategory_ParameterSet, first));
    ASSERT_TRUE(m_registry->Insert(EResourceCategory_RenderTargetPair, second));
    EXPECT_EQ(m_registry->GetNodeCount(), 1u);
    EXPECT_EQ(m_registry->Find(42, 7, EResourceCategory_ParameterSet), nullptr);
    EXPECT_EQ(m_registry->Find(42, 7, EResourceCategory_RenderTargetPair), second);
    // Unlike Replace, Insert does not release the object it displaces. An entry starts with one
    // reference, so a single Release would already show as 1 here.
    EXPECT_EQ(first->m_lastReleases, 0);
    EXPECT_FALSE(m_registry->Insert(EResourceCategory_Effect, nullptr));
}

TEST_F(ResourceRegistryTest, ReplaceMovesTheReferenceCountAndReleasesTheOldObject)
{
    CountingEntry* old = Make(9, 6);
    ASSERT_TRUE(m_registry->Insert(EResourceCategory_Effect, old));
    old->AddRef();
    old->AddRef();   // three holders
    CountingEntry* newer = Make(9, 6);
    // The whole count moves across: newer was made with 1 reference and ends with 3, while old
    // gets its last-release call once although three references were held.
    EXPECT_EQ(m_registry->Replace(newer, EResourceCategory_Effect), old);
    EXPECT_EQ(newer->GetReferenceCount(), 3u);
    EXPECT_EQ(old->m_lastReleases, 1);
    EXPECT_EQ(m_registry->Find(9, 6, EResourceCategory_Effect), newer);
    EXPECT_EQ(m_registry->GetNodeCount(), 1u);

    // Under another category, or for an absent key, nothing happens.
    CountingEntry* stranger = Make(9, 6);
    // Replace needs the category to match and does not add an absent key, whereas Insert would
    // accept both. Null tells the caller that nothing was swapped.
    EXPECT_EQ(m_registry->Replace(stranger, EResourceCategory_ParameterSet), nullptr);
    EXPECT_EQ(m_registry->Replace(Make(10, 6), EResourceCategory_Effect), nullptr);
    EXPECT_EQ(m_registry->Find(9, 6, EResourceCategory_Effect), newer);
    EXPECT_EQ(m_registry->Find(10, 6, EResourceCategory_Any), nullptr);
    EXPECT_EQ(newer->m_lastReleases, 0);
}

// The count runs 1, 2, 1, 0. One more Release stays at 0 instead of wrapping the unsigned count,
// and does not repeat the callback.
TEST_F(ResourceRegistryTest, ReleaseCallsOnLastReleaseOnceAtZero)
{
    CountingEntry* entry = Make(1, 1);
    EXPECT_EQ(entry->GetReferenceCount(), 1u);
    EXPECT_EQ(entry->AddRef(), 2u);
    EXPECT_EQ(entry->Release(), 1u);
    EXPECT_EQ(entry->m_lastReleases, 0);
    EXPECT_EQ(entry->Release(), 0u);
    EXPECT_EQ(entry->Release(), 0u);
    EXPECT_EQ(entry->m_lastReleases, 1);
}

TEST_F(ResourceRegistryTest, ForEachVisitsOneCategoryChainByChain)
{
    CountingEntry* a = Make(3, 0);
    CountingEntry* b = Make(70000, 0);
    CountingEntry* c = Make(2, 5);
    ASSERT_TRUE(m_registry->Insert(EResourceCategory_Effect, a));
    ASSERT_TRUE(m_registry->Insert(EResourceCategory_Effect, b));
    ASSERT_TRUE(m_registry->Insert(EResourceCategory_ParameterSet, c));

    const std::vector<RegistryEntry*> effects = Walk(EResourceCategory_Effect);
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0], a);   // chain 3, then chain 70000 mod 65537 = 4463
    EXPECT_EQ(effects[1], b);
    EXPECT_EQ(Walk(EResourceCategory_ParameterSet), std::vector<RegistryEntry*>{c});
    EXPECT_EQ(Walk(EResourceCategory_Any).size(), 3u);

    // The walk still starts at the first chain that holds something after removals.
    ASSERT_TRUE(m_registry->Remove(2, 5));
    ASSERT_TRUE(m_registry->Remove(3, 0));
    EXPECT_EQ(Walk(EResourceCategory_Any), std::vector<RegistryEntry*>{b});
    // Chain 3 lies before 4463, the only chain in use at this point, so the insert has to move the
    // start of the walk back down or the walk would miss this entry.
    ASSERT_TRUE(m_registry->Insert(EResourceCategory_Effect, a));
    EXPECT_EQ(Walk(EResourceCategory_Effect), (std::vector<RegistryEntry*>{a, b}));
}

TEST_F(ResourceRegistryTest, FullRegistryRefusesMoreKeysAndRemovalFreesANode)
{
    // Every node taken by distinct keys.
    for (uint32_t i = 0; i < ResourceRegistry::kMaxNodes; ++i)
    {
        CountingEntry* entry = Make(i, 0x100);
        ASSERT_TRUE(m_registry->Insert(EResourceCategory_TextureReference, entry)) << i;
    }
    EXPECT_EQ(m_registry->GetNodeCount(), ResourceRegistry::kMaxNodes);
    CountingEntry* extra = Make(1, 0x200);
    EXPECT_FALSE(m_registry->Insert(EResourceCategory_TextureReference, extra));
    EXPECT_EQ(m_registry->Find(1, 0x200, EResourceCategory_Any), nullptr);
    // A taken key is still rewritten in place.
    EXPECT_TRUE(m_registry->Insert(EResourceCategory_ParameterSet, m_objects[7].get()));
    ASSERT_TRUE(m_registry->Remove(12, 0x100));
    EXPECT_TRUE(m_registry->Insert(EResourceCategory_TextureReference, extra));
    EXPECT_EQ(m_registry->Find(1, 0x200, EResourceCategory_TextureReference), extra);
}

// The first call returns the start value itself, and later keys count up in the low word.
TEST_F(ResourceRegistryTest, UniqueKeysStartAboveDataKeys)
{
    EXPECT_EQ(m_registry->NextUniqueKey(), 0xF000000000000000ull);   // low word 0, high word 0xF0000000
    EXPECT_EQ(m_registry->NextUniqueKey(), 0xF000000000000001ull);
}
