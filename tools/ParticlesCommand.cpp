/*
 * Prints the definitions, emitters and budgets of a particle effect file. RunParticlesCommand
 * opens the file as a chunk archive, has FindDefinitions pick the entry to load and loads it. A
 * failure at one of these stages goes through Refuse, which gives exit code 1, and nothing reaches
 * standard output until the load has ended without a complaint.
 */
#include "tools/ParticlesCommand.h"

#include "tools/CommandFiles.h"

#include "core/files/ChunkArchive.h"
#include "effects/particles/ParticleEffectFile.h"
#include "effects/particles/ParticleEffectFileLibrary.h"

#include <cstdio>
#include <string>
#include <vector>

const char* const kParticlesUsage = "  particles FILE         print a particle effect file's definitions and budgets\n";

namespace
{
constexpr uint64_t kMaxFileBytes = uint64_t(1) << 28;

int Refuse(const std::string& file, const std::string& what)
{
    std::fprintf(stderr, "tamsol-data particles: %s: %s\n", file.c_str(), what.c_str());
    return 1;
}

/// The first "PTDT" entry of the archive, or of an archive held in one of its entries.
bool FindDefinitions(const ChunkArchive& archive, DataBounds& out, int depth)
{
    // Entries are taken in file order, and an entry's inner archive is searched before the next
    // entry, so a match inside entry 0 wins over entry 1 itself. Empty entries are passed over,
    // even one with the right tag.
    for (uint32_t i = 0; i < archive.EntryCount(); ++i)
    {
        const DataBounds entry = archive.EntryBounds(i);
        if (entry.IsEmpty())
            continue;
        if (archive.EntryTag(i) == ParticleEffectFileLibrary::kTag)
        {
            out = entry;
            return true;
        }
        ChunkArchive inner;
        // Depth 0 allows one step down and the call passes 1, so an archive within an inner
        // archive is not opened. The bounds put in out are used after inner is gone, so they must
        // point into the file's bytes.
        if (depth == 0 && inner.AttachImage(entry.Data(), entry.Size()) && FindDefinitions(inner, out, 1))
            return true;
    }
    return false;
}
} // namespace

int RunParticlesCommand(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string file = argv[2];
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(file, kMaxFileBytes, bytes, error))
        return Refuse(file, error);
    ChunkArchive archive;
    if (!archive.AttachImage(bytes.data(), bytes.size()))
        return Refuse(file, "not an unpacked chunk archive");
    DataBounds entry;
    if (!FindDefinitions(archive, entry, 0))
        return Refuse(file, "holds no \"PTDT\" entry");
    ParticleEffectFile definitions;
    std::string refusal;
    // The callback keeps the first reason it is given, and no reason at the end counts as a full
    // load. The size fits 32 bits because the file is capped at 2^28 bytes.
    definitions.Load(entry.Data(), uint32_t(entry.Size()), [&](const std::string& reason) {
        if (refusal.empty())
            refusal = reason;
    });
    if (!refusal.empty())
        return Refuse(file, refusal);
    std::printf("%u definitions\n", definitions.GetCount());
    for (uint32_t d = 0; d < definitions.GetCount(); ++d)
    {
        const ParticleEffectDefinition& definition = definitions.Get(d);
        std::printf("effect %u flags %u cull %g emitters %u budget %d\n", definition.GetId(), definition.GetFlags(),
                    double(definition.GetCullRadius()), definition.GetEmitterCount(), definition.GetParticleBudget());
        for (uint32_t e = 0; e < definition.GetEmitterCount(); ++e)
        {
            const ParticleEmitterDefinition& emitter = definition.GetEmitter(e);
            std::printf("  emitter %u keys %u budget %d\n", e, emitter.m_keyCount, emitter.m_budget);
        }
    }
    return 0;
}
