/*
 * Tests an animation package by attaching its parts to live animation services, and prints its
 * counts only once all of them have been accepted. RunAnimsCommand reads the file into memory and
 * passes the archive to Inspect, which opens a second archive nested in the index entry. That
 * inner archive supplies the skeletons, the clip index and the asset list; each listed asset is in
 * turn an archive in the outer package that holds one clip set. With the sets attached, the clip
 * keys of one era's tables are looked up in the library. Data, services and sets lean on one
 * another, so their declaration order matters.
 */
#include "tools/AnimsCommand.h"

#include "characters/animation/AnimationClipLibrary.h"
#include "characters/animation/AnimationClipSet.h"
#include "characters/animation/AnimationSystem.h"
#include "characters/animation/CharacterClipTables.h"
#include "characters/animation/SkeletonBank.h"
#include "core/files/ChunkArchive.h"
#include "core/files/FourCC.h"
#include "core/registry/ServiceTable.h"
#include "tools/CommandFiles.h"
#include "world/Spooling/SpoolIndex.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

const char* const kAnimsUsage =
    "  anims FILE             print an animation package's skeletons, clip sets, index and table coverage\n";

namespace
{
// 1 GiB (1073741824 bytes). ReadWholeFile compares the file's size with it before it allocates
// anything.
constexpr uint64_t kMaxPackageBytes = uint64_t(1) << 30;

// Answers the exit code 1, so that a failing step can report and leave in one return statement.
int Refuse(const std::string& file, const std::string& what)
{
    std::fprintf(stderr, "tamsol-data anims: %s: %s\n", file.c_str(), what.c_str());
    return 1;
}

/// The animation services for the command's run, made and shut down as a session does.
struct AnimationScope
{
    AnimationScope() { system.Initialise(); }
    ~AnimationScope() { system.Shutdown(); }
    AnimationSystem system;
};

// Runs from the strictest precondition to the output: find the inner entries, start the services,
// attach skeletons and clip index, attach the sets, check the tables, print. Each failure returns
// through Refuse before the first printf, so a refused package leaves stdout empty.
int Inspect(const std::string& file, const ChunkArchive& package)
{
    uint32_t indexEntry = 0;
    FindEntryWithTag(package, fourCC("SSIC"), indexEntry);
    const DataBounds indexData = package.EntryBounds(indexEntry);
    ChunkArchive inner;
    if (indexData.IsEmpty() || !inner.AttachImage(indexData.Data(), indexData.Size()))
        return Refuse(file, "its index entry is not a chunk archive");
    // The three entries are looked up before the services start, so a package that lacks one is
    // turned away without setting up the animation system.
    uint32_t listEntry = 0;
    uint32_t skeletonEntry = 0;
    uint32_t clipIndexEntry = 0;
    if (!FindEntryWithTag(inner, fourCC("SSLP"), listEntry))
        return Refuse(file, "its index entry holds no \"SSLP\" index");
    if (!FindEntryWithTag(inner, fourCC("UPCB"), skeletonEntry))
        return Refuse(file, "it carries no skeletons (\"UPCB\")");
    if (!FindEntryWithTag(inner, fourCC("AIDX"), clipIndexEntry))
        return Refuse(file, "it carries no clip index (\"AIDX\")");

    // Must come before the lookups below, which need the initialised system. It is also declared
    // ahead of the clip sets: locals go in reverse order, so on an early return the sets are
    // destroyed while the services still exist.
    AnimationScope scope;
    auto* const bank = GetService<SkeletonBank>(EWorldService_SkeletonBank);
    auto* const library = GetService<AnimationClipLibrary>(EWorldService_AnimationClipLibrary);
    if (bank == nullptr || library == nullptr)
        return Refuse(file, "the animation services cannot be made");
    const uint8_t* const skeletons = inner.EntryData(skeletonEntry);
    // The check answers null for good data and a reason otherwise. It has to pass before
    // AttachData, which gets the raw pointer and reports nothing back here.
    if (const char* const fault = SkeletonBank::CheckEntry(skeletons, inner.EntrySize(skeletonEntry)))
        return Refuse(file, std::string("its skeletons are refused: ") + fault);
    bank->AttachData(skeletons, inner.EntrySize(skeletonEntry));
    const uint8_t* const clipIndex = inner.EntryData(clipIndexEntry);
    if (const char* const fault = AnimationClipLibrary::CheckIndex(clipIndex, inner.EntrySize(clipIndexEntry)))
        return Refuse(file, std::string("its clip index is refused: ") + fault);
    library->AttachData(clipIndex, inner.EntrySize(clipIndexEntry));

    const DataBounds list = inner.EntryBounds(listEntry);
    SpoolIndex::Header header;
    const SpoolIndex::EFault fault = SpoolIndex::ReadHeader(list, header);
    if (fault != SpoolIndex::EFault_None)
        return Refuse(file, SpoolIndex::FaultText(fault));
    // Held by pointer so that each archive and set keeps its address while the vectors grow.
    // `images` precedes `sets`, so a set is destroyed before the archive its data came from.
    std::vector<std::unique_ptr<ChunkArchive>> images;
    std::vector<std::unique_ptr<AnimationClipSet>> sets;
    std::vector<SpoolIndex::Record> records;
    for (uint32_t i = 0; i < header.m_count; ++i)
    {
        const SpoolIndex::Record record = SpoolIndex::ReadRecord(list, i);
        // The check is given the records accepted so far, which is why this one is added to
        // `records` only after it has passed.
        if (SpoolIndex::CheckRecord(header, record, package, records) != SpoolIndex::EAssetFault_None)
            return Refuse(file, "its index lists an asset it does not hold");
        records.push_back(record);
        const DataBounds asset = package.EntryBounds(record.m_entryIndex);
        images.push_back(std::make_unique<ChunkArchive>());
        uint32_t clipEntry = 0;
        // The order of the tests counts: the tag search is only reached once the asset is known to
        // be non-empty and the archive has attached.
        if (asset.IsEmpty() || !images.back()->AttachImage(asset.Data(), asset.Size()) ||
            !FindEntryWithTag(*images.back(), fourCC("ACLP"), clipEntry))
            return Refuse(file, "the asset " + std::to_string(record.m_id) + " holds no clip set");
        sets.push_back(std::make_unique<AnimationClipSet>());
        sets.back()->AttachData(images.back()->EntryData(clipEntry), images.back()->EntrySize(clipEntry));
        if (!sets.back()->IsComplete())
            return Refuse(file, "the clip set " + std::to_string(record.m_id) + " runs past its entry");
    }

    // The era depends on the file name alone, so the folders are cut off at the last slash of
    // either kind: "data/x.pak" has it at 4 and gives "x.pak". A path without one is used whole.
    const size_t slash = file.find_last_of("/\\");
    const int era = ClipEraOfAnimationsName(slash == std::string::npos ? file : file.substr(slash + 1));
    // A set, because several pairs may share a key; a repeated key then counts once in both the
    // total and the missing number.
    std::set<NameKey> keys;
    for (const CharacterClipTables::Pair& pair : CharacterClipTables::Game().Pairs(era))
        keys.insert(pair.m_key);
    uint32_t missing = 0;
    for (const NameKey key : keys)
    {
        const int32_t entry = library->FindEntry(key);
        // Missing means either no index entry or an entry whose clip is null. kNoEntry is tested
        // first, before the signed entry is converted to the unsigned index GetClip takes.
        if (entry == AnimationClipLibrary::kNoEntry || library->GetClip(uint32_t(entry)).IsNull())
            ++missing;
    }
    if (missing > 0)
        return Refuse(file, std::to_string(missing) + " of the " + std::to_string(keys.size()) + " clip keys of era " +
                                std::to_string(era) + "'s tables have no clip");
    for (uint32_t i = 0; i < bank->GetSkeletonCount(); ++i)
    {
        const Skeleton* const skeleton = bank->GetSkeleton(i);
        std::printf("skeleton %u: %u bones, %u locators\n", unsigned(i), unsigned(skeleton->GetBoneCount()),
                    unsigned(skeleton->GetLocators().Count()));
    }
    for (const auto& set : sets)
        std::printf("set %d: %u clips\n", int(set->GetId()), unsigned(set->GetClipCount()));
    std::printf("index: %u entries, %u registered\n", unsigned(library->GetEntryCount()),
                unsigned(library->GetRegisteredCount()));

    // `missing` is 0 whenever this line is reached, since a larger count has already returned
    // above.
    std::printf("tables: era %d, %u keys, %u missing\n", era, unsigned(keys.size()), unsigned(missing));
    // The sets let go of their clips before the services go.
    sets.clear();
    return 0;
}
} // namespace

int RunAnimsCommand(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string file = argv[2];
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(file, kMaxPackageBytes, bytes, error))
        return Refuse(file, error);
    // Attached to the storage of `bytes`, which is declared earlier and therefore outlives it.
    ChunkArchive package;
    if (!package.AttachImage(bytes.data(), bytes.size()))
        return Refuse(file, "not an unpacked chunk archive the game can stream");
    return Inspect(file, package);
}
