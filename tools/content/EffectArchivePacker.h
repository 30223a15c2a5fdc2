#pragma once

#include "render/effects/EffectDefinitions.h"
#include "render/effects/EffectKey.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

/// Builds the effect archive ("GPUPrograms\AllShaders.chunk") from the effect sources: one
/// "GPUS" entry (entry version 1: type, mask, QFX payload) for every key the draw code can ask
/// for, each variant preprocessed with its own components defined and stripped of comments and
/// blank lines, in a streamed chunk archive whose entries start on 2048-byte blocks.
class EffectArchivePacker
{
public:
    /// Below the data sources: one ".qfx" source per effect file (".fx" name, ".qfx" extension).
    static constexpr const char* kSourceFolder = "GPUPrograms/src";
    static constexpr const char* kSourceExtension = ".qfx";

    /// What one written entry holds, for reports and tests.
    struct PackedEntry
    {
        EffectKey m_key;
        std::string m_name;       ///< the source's stem with the component suffixes ("qwds_uber_ca_fo")
        uint32_t m_bytes = 0;     ///< the entry's data: key words and payload
        bool m_deflated = false;  ///< the payload's strings had to be deflated to fit
    };

    /// Components the draw code adds to the keys of a definition beyond its own optional ones:
    /// the packet's extra mask (VertexLighting, AM2, TextureProjection) on every definition with
    /// components, and, on the definitions keyed with the material's own mask (those taking the
    /// shadow pass's Shadowed bit), the environment bits of the material.
    static uint32_t RuntimeAddedMask(const EffectDefinition& definition);
    /// The masks of one definition: its required mask with every subset of its optional and
    /// runtime-added components, leaving out g_bEnvAlphaBound without Envmap (no material forms
    /// that), ascending.
    static std::vector<uint32_t> DefinitionMasks(const EffectDefinition& definition);
    /// Every key of every definition, each once, in definition order.
    static std::vector<EffectKey> ArchiveKeys();

    /// The entry name of a variant: the source stem and the suffixes of its components in bit order.
    static std::string VariantName(std::string_view sourceStem, uint32_t mask);
    /// The #if names a variant is read with: the names of its components.
    static std::vector<std::string> VariantDefines(uint32_t mask);

    /// Reads the sources from `sourceFolder` and lays the archive out into `archive`. False with
    /// a one-line reason (naming the file and variant) when a source is missing or damaged, or an
    /// entry would exceed the largest effect entry the game reads even with deflated strings.
    bool Pack(const std::filesystem::path& sourceFolder, std::vector<uint8_t>& archive, std::string& error);

    /// The entries of the last Pack, in archive order.
    const std::vector<PackedEntry>& GetEntries() const { return m_entries; }

private:
    std::vector<PackedEntry> m_entries;
};
