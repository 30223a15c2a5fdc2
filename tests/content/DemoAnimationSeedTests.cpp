// The fuzz corpus of the animation chunks holds the builder's own entries of the Now package.
#include "tools/content/DemoAnimationData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

TEST(DemoAnimationSeeds, TheCorpusHoldsTheBuildersSkeletonIndexAndClipSets)
{
    DemoAnimationData::PackageEntries entries;
    std::string error;
    ASSERT_TRUE(DemoAnimationData::BuildEntries(1, entries, error)) << error;
    const std::filesystem::path corpus = std::filesystem::path(TAMSOL_DATA_SRC_DIR) / ".." / "fuzz" / "corpus";
    // Each pair points into entries, which must therefore outlive the loop. A change to the
    // builder's output needs these four committed files written anew.
    const std::pair<std::filesystem::path, const std::vector<uint8_t>*> seeds[] = {
        {corpus / "skeleton_bank" / "demo-skeleton.upcb", &entries.m_skeletons},
        {corpus / "clip_index" / "demo-now-index.aidx", &entries.m_index},
        {corpus / "clip_set" / "demo-now-set1.aclp", &entries.m_sets[0]},
        {corpus / "clip_set" / "demo-now-set2.aclp", &entries.m_sets[1]},
    };
    for (const auto& [path, bytes] : seeds)
    {
        std::ifstream file(path, std::ios::binary);
        // A missing seed ends the test, while one that differs lets the remaining seeds be
        // compared.
        ASSERT_TRUE(file.good()) << "no seed " << path;
        // Stream buffer iterators keep whitespace bytes, which formatted reading would skip. The
        // extra parentheses stop the line from being parsed as a function declaration.
        const std::vector<uint8_t> committed((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(committed == *bytes) << path << " differs from the builder's output";
    }
}
