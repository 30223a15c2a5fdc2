/*
 * Enumerates the effect keys of the definition table and packs one variant per key into a streamed
 * chunk archive. ArchiveKeys gathers the masks that DefinitionMasks derives for each definition;
 * Pack then takes each key through source lookup, preprocessing with the key's components defined,
 * payload building and entry building, and hands the bytes to the archive writer. The first
 * failure stops the run with a reason in error, and the archive is laid out only once all entries
 * have been added.
 */
#include "tools/content/EffectArchivePacker.h"

#include "core/files/ChunkArchiveWriter.h"
#include "platform/effects/EffectPayload.h"
#include "render/effects/EffectArchive.h"
#include "render/effects/MaterialComponents.h"
#include "tools/content/EffectSourcePayload.h"
#include "tools/content/EffectSourceReader.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
/// Entries start on 2048-byte blocks (streamed layout); inside its block an entry needs no more
/// than word alignment.
constexpr uint8_t kEntryAlignmentShift = 4;

/// The bits a draw packet can OR into any key (projected headlights at night, a light instance,
/// vertex lighting by the model's lighting kind).
constexpr uint32_t kPacketBits = kComponentBitVertexLighting | kComponentBitAM2 | kComponentBitTextureProjection;
/// The material's environment bits, which the key keeps for every model kind.
constexpr uint32_t kMaterialEnvironmentBits = kComponentBitEnvmap | kComponentBitEnvAlphaBound;

// Cuts at the last dot. Without a dot rfind gives npos and substr returns the whole name.
std::string SourceStem(std::string_view effectFile)
{
    const size_t dot = effectFile.rfind('.');
    return std::string(effectFile.substr(0, dot));
}

bool ReadText(const fs::path& path, std::string& text, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot read " + path.string();
        return false;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    text = contents.str();
    return true;
}

std::string KeyText(EffectKey key)
{
    char text[32];
    std::snprintf(text, sizeof text, "(mask 0x%X, type %u)", key.m_mask, key.m_type);
    return text;
}
}

uint32_t EffectArchivePacker::RuntimeAddedMask(const EffectDefinition& definition)
{
    const uint32_t required = RequiredMask(definition);
    const uint32_t optional = OptionalMask(definition);
    if ((required | optional) == 0)
        return 0;   // plain effects are always keyed with mask 0
    uint32_t added = kPacketBits;
    if ((optional & kComponentBitShadowed) != 0)
        added |= kMaterialEnvironmentBits;
    // Bits the definition already requires or offers are removed, so the result holds just what is
    // added beyond them.
    return added & ~(required | optional);
}

// With n free bits the walk visits 2^n subsets, so each further optional component doubles the
// definition's variants before the environment filter. A definition with no components gets the
// single mask 0.
std::vector<uint32_t> EffectArchivePacker::DefinitionMasks(const EffectDefinition& definition)
{
    const uint32_t required = RequiredMask(definition);
    const uint32_t free = (OptionalMask(definition) | RuntimeAddedMask(definition)) & ~required;
    std::vector<uint32_t> masks;
    // Every subset of `free`, by the standard walk over the submasks of a mask.
    uint32_t subset = 0;
    // Subtracting free and masking steps to the next larger submask: for free = 5 the subsets run
    // 0, 1, 4, 5 and then wrap to 0, which ends the loop. Testing at the end lets the empty subset
    // through, so the required mask alone is considered even when free is 0.
    do
    {
        const uint32_t mask = required | subset;
        if ((mask & kComponentBitEnvAlphaBound) == 0 || (mask & kComponentBitEnvmap) != 0)
            masks.push_back(mask);
        subset = (subset - free) & free;
    } while (subset != 0);
    std::sort(masks.begin(), masks.end());
    return masks;
}

std::vector<EffectKey> EffectArchivePacker::ArchiveKeys()
{
    std::vector<EffectKey> keys;
    // Definitions of one type can yield the same mask, and the key is made of mask and type alone,
    // so the set keeps the first occurrence and drops repeats.
    std::set<uint64_t> seen;
    for (const EffectDefinition& definition : GetEffectDefinitions())
        for (const uint32_t mask : DefinitionMasks(definition))
            if (seen.insert(EffectKey(mask, definition.m_type).Value()).second)
                keys.emplace_back(mask, definition.m_type);
    return keys;
}

std::string EffectArchivePacker::VariantName(std::string_view sourceStem, uint32_t mask)
{
    std::string name(sourceStem);
    for (uint32_t i = 0; i < EMaterialComponent_Count; ++i)
        if ((mask & (1u << i)) != 0)
            name += kMaterialComponents.Get(EMaterialComponent(i)).m_suffix;
    return name;
}

std::vector<std::string> EffectArchivePacker::VariantDefines(uint32_t mask)
{
    std::vector<std::string> defines;
    for (uint32_t i = 0; i < EMaterialComponent_Count; ++i)
        if ((mask & (1u << i)) != 0)
            defines.emplace_back(kMaterialComponents.Get(EMaterialComponent(i)).m_name);
    return defines;
}

bool EffectArchivePacker::Pack(const fs::path& sourceFolder, std::vector<uint8_t>& archive, std::string& error)
{
    // After a failure the list holds the entries added before it.
    m_entries.clear();
    // The definitions sharing a file share its text: read each file once.
    std::map<std::string, std::string, std::less<>> sources;
    ChunkArchiveWriter writer(EChunkLayout_Streamed);
    for (const EffectKey key : ArchiveKeys())
    {
        // Every definition of a type compiles the same file.
        const EffectDefinitionTable& definitions = GetEffectDefinitions();
        // The search cannot miss, because ArchiveKeys took its types from this same table; that is
        // why the result is used without an end check.
        const auto definition = std::find_if(definitions.begin(), definitions.end(),
                                             [&key](const EffectDefinition& d) { return d.m_type == key.m_type; });
        const std::string stem = SourceStem(definition->m_file);
        auto found = sources.find(stem);
        if (found == sources.end())
        {
            std::string text;
            if (!ReadText(sourceFolder / (stem + kSourceExtension), text, error))
                return false;
            found = sources.emplace(stem, std::move(text)).first;
        }

        PackedEntry entry;
        entry.m_key = key;
        entry.m_name = VariantName(stem, key.m_mask);
        EffectSource source;
        if (!EffectSourceReader::ReadVariant(found->second, VariantDefines(key.m_mask), source, error))
        {
            error = stem + kSourceExtension + " as " + entry.m_name + ", " + error;
            return false;
        }
        std::vector<uint8_t> payload = EffectSourcePayload::Build(source);
        // Plain strings are preferred; the payload is rebuilt deflated only when header and
        // payload together pass the limit and CanInflate agrees. The finished entry is measured
        // again below, since deflating may still leave it too large.
        if (EffectArchiveFormat::kHeaderBytes + payload.size() > EffectArchiveFormat::kMaxEntryBytes &&
            EffectPayload::CanInflate())
        {
            payload = EffectSourcePayload::Build(source, true);
            entry.m_deflated = true;
        }
        const std::vector<uint8_t> bytes =
            EffectArchiveFormat::BuildEntry(key, payload.data(), uint32_t(payload.size()));
        if (bytes.size() > EffectArchiveFormat::kMaxEntryBytes)
        {
            error = entry.m_name + " " + KeyText(key) + " takes " + std::to_string(bytes.size()) +
                    " bytes, more than the " + std::to_string(EffectArchiveFormat::kMaxEntryBytes) +
                    " an effect entry may hold";
            return false;
        }
        entry.m_bytes = uint32_t(bytes.size());
        if (!writer.AddEntry(EffectArchiveFormat::kTag, EffectArchiveFormat::kWrittenVersion, bytes.data(),
                             entry.m_bytes, entry.m_name, kEntryAlignmentShift))
        {
            error = "cannot add entry " + entry.m_name;
            return false;
        }
        // Moved only after the writer and the messages above have used its name.
        m_entries.push_back(std::move(entry));
    }
    return writer.Write(archive, error);
}
