/*
 * Tests the packing of effect sources into one archive whose entries are keyed by component mask
 * and effect type. Many tests read the archive that Packed() hands out and hold it against the
 * packer's own key list, the keys the draw code can form, the null graphics backend and the
 * parameters its payloads declare. Others need no archive and work on the packer's naming and mask
 * functions or on short source texts. The fixture tests at the end pack from a temporary copy of
 * the sources, so that they can spoil, remove or enlarge one of them.
 */
#include "PackedEffectArchive.h"

#include "core/files/ChunkArchiveFormat.h"
#include "platform/effects/EffectPayload.h"
#include "platform/graphics/DeviceRef.h"
#include "platform/null/NullGraphicsSystem.h"
#include "render/effects/Effect.h"
#include "render/effects/EffectDefinitions.h"
#include "render/effects/MaterialComponents.h"
#include "render/effects/SelectEffectKey.h"
#include "tests/support/TempFolder.h"
#include "tools/content/DemoEffectData.h"
#include "tools/content/EffectSourcePayload.h"
#include "tools/content/EffectSourceReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace
{
// Writes a key as in "(mask 0x0, type 1)", the form the packer's own size error uses. std::hex
// stays set on a stream, so the type needs std::dec to come out in decimal.
std::string KeyText(EffectKey key)
{
    std::ostringstream text;
    text << "(mask 0x" << std::hex << key.m_mask << ", type " << std::dec << key.m_type << ")";
    return text.str();
}

// A failed pack is reported with its error in every test that calls this, but the archive is
// returned all the same, since a function with a result cannot use ASSERT. Callers have to cope
// with an archive that did not open.
const PackedEffectArchive& Packed()
{
    const PackedEffectArchive& archive = PackedEffectArchive::Get();
    EXPECT_TRUE(archive.m_packed) << archive.m_error;
    return archive;
}

TEST(EffectArchivePacker, WritesOneVersionOneEffectEntryPerKeyOnStreamBlocks)
{
    const PackedEffectArchive& archive = Packed();
    ASSERT_TRUE(archive.m_archive.IsOpen());
    const std::vector<EffectKey> keys = EffectArchivePacker::ArchiveKeys();
    // Has to stop the test on a mismatch: the loop below runs over the archive's entries and uses
    // the same index into keys.
    ASSERT_EQ(archive.m_archive.EntryCount(), keys.size());
    EXPECT_EQ(archive.m_indexByKey.size(), keys.size()) << "every entry parses, under a key of its own";
    // Read from the file's raw bytes at the fixed offset, so this checks what is written and not
    // what the reader makes of it.
    EXPECT_EQ(ChunkFormat::ReadU32(archive.m_bytes.data() + ChunkFormat::kVersionOffset), ChunkFormat::kCurrentVersion);
    for (uint32_t index = 0; index < archive.m_archive.EntryCount(); ++index)
    {
        const ChunkEntryRecord* record = archive.m_archive.Entry(index);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->m_tag, EffectArchiveFormat::kTag);
        EXPECT_EQ(record->m_version, EffectArchiveFormat::kWrittenVersion);
        EXPECT_EQ(record->m_offset % ChunkFormat::kStreamBlockBytes, 0u) << "entry " << index;
        EXPECT_LE(record->m_dataSize, EffectArchiveFormat::kMaxEntryBytes) << "entry " << index;
        EffectArchiveEntry entry;
        ASSERT_TRUE(archive.Parse(index, entry));
        EXPECT_EQ(entry.m_key, keys[index]);
        // The archive, ArchiveKeys() and the packer's entry list share one order: index i means
        // the same effect in all three. Other tests rely on this when they name an entry by its
        // index.
        const EffectArchivePacker::PackedEntry& packed = archive.m_packer.GetEntries()[index];
        EXPECT_EQ(packed.m_key, keys[index]);
        EXPECT_EQ(archive.m_archive.EntryName(index), packed.m_name);
        EXPECT_EQ(packed.m_bytes, record->m_dataSize);
    }
}

TEST(EffectArchivePacker, NamesVariantsByTheirSuffixesAndDefinesTheirComponents)
{
    // Each set bit adds one suffix and one define, in the same order: AM2 gives _a2, fog gives _fo
    // and the alpha bound gives _eb. The alpha bound's define is a plain g_bEnvAlphaBound, without
    // the Component_ prefix of the other two.
    const uint32_t mask = kComponentBitAM2 | MaterialComponentBit(EMaterialComponent_Fog) | kComponentBitEnvAlphaBound;
    EXPECT_EQ(EffectArchivePacker::VariantName("qwds_uber", mask), "qwds_uber_a2_fo_eb");
    EXPECT_EQ(EffectArchivePacker::VariantDefines(mask),
              (std::vector<std::string>{"Component_AM2", "Component_Fog", "g_bEnvAlphaBound"}));
    // With no bits set nothing is appended, and the name keeps its upper case.
    EXPECT_EQ(EffectArchivePacker::VariantName("QWDS_DRT_SCT", 0), "QWDS_DRT_SCT");
}

TEST(EffectArchivePacker, EnumeratesEachDefinitionsComponentsWithoutDuplicates)
{
    const EffectDefinitionTable& definitions = GetEffectDefinitions();
    for (const EffectDefinition& definition : definitions)
    {
        // The list has to be in ascending order: adjacent_find sees a duplicate only beside its
        // twin, and the binary_search below works on sorted ranges only.
        const std::vector<uint32_t> masks = EffectArchivePacker::DefinitionMasks(definition);
        const uint32_t required = RequiredMask(definition);
        // The upper limit of a mask, as required is the lower one. With required 001 and allowed
        // 011, a mask 011 passes, 010 fails for lacking a required bit and 101 fails for a bit
        // outside the limit.
        const uint32_t allowed =
            required | OptionalMask(definition) | EffectArchivePacker::RuntimeAddedMask(definition);
        EXPECT_TRUE(std::adjacent_find(masks.begin(), masks.end()) == masks.end()) << definition.m_name;
        for (const uint32_t mask : masks)
        {
            EXPECT_EQ(mask & required, required) << definition.m_name;
            EXPECT_EQ(mask & ~allowed, 0u) << definition.m_name;
        }
        // Every subset of the optional components is there (the alpha bound only with the map).
        for (uint32_t i = 0; i < definition.m_optionalCount; ++i)
        {
            // Each round puts one optional component on top of the required ones. The alpha bound
            // brings the environment map's bit along, because the mask without the map is not
            // expected in the list.
            const uint32_t bit = MaterialComponentBit(definition.m_optional[i]);
            const uint32_t with = required | bit | (bit == kComponentBitEnvAlphaBound ? kComponentBitEnvmap : 0);
            EXPECT_TRUE(std::binary_search(masks.begin(), masks.end(), with)) << definition.m_name << " " << bit;
        }
    }
    // The masks were unique within a definition; this checks the joined list, where two
    // definitions could still give the same pair of mask and type.
    const std::vector<EffectKey> keys = EffectArchivePacker::ArchiveKeys();
    std::set<uint64_t> distinct;
    for (const EffectKey key : keys)
        EXPECT_TRUE(distinct.insert(key.Value()).second) << KeyText(key) << " twice";
}

/// The keys the draw code forms, made the way it makes them: the material's key for every pass
/// and model kind (SelectEffectKey), the draw packet's extra components OR-ed in, and normal maps
/// switched on or off.
std::set<uint64_t> KeysTheRuntimeForms()
{
    // Tries all 256 bins with 4 * 2 * 16 flag bytes, 3 model kinds and 6 passes, 589824 calls in
    // all, and the set folds the many equal keys together. The bin is counted in an int because an
    // int8_t can never exceed 127 and its loop would not end.
    std::set<uint64_t> selected;
    for (int bin = -128; bin <= 127; ++bin)
        for (uint8_t mask0 = 0; mask0 < 4; ++mask0)
            for (uint8_t mask1 = 0; mask1 < 2; ++mask1)
                for (uint8_t flags = 0; flags < 16; ++flags)
                    for (const uint32_t kind : {EEffectModelKind_World, EEffectModelKind_Vehicle,
                                                EEffectModelKind_Character})
                        for (uint32_t pass = 0; pass < 6; ++pass)
                        {
                            const MaterialEffectBytes material{mask0, mask1, flags, int8_t(bin)};
                            // A null key stands for no effect, so such a combination asks nothing
                            // of the archive.
                            const EffectKey key = SelectEffectKey(material, kind, pass);
                            if (!key.IsNull())
                                selected.insert(key.Value());
                        }

    std::set<uint64_t> formed;
    // Model packets add projected headlights, a light instance and vertex lighting.
    const uint32_t packetBits[] = {kComponentBitTextureProjection, kComponentBitAM2, kComponentBitVertexLighting};
    for (const uint64_t value : selected)
    {
        const EffectKey key = EffectKey::FromValue(value);
        // Bit i of subset picks packetBits[i]: subset 5 (binary 101) adds the texture projection
        // and the vertex lighting, and subset 0 keeps the material's key as it is. All eight are
        // formed for every selected key, whatever its type, so the archive must hold each of them.
        for (uint32_t subset = 0; subset < 8; ++subset)
        {
            uint32_t extra = 0;
            for (uint32_t i = 0; i < 3; ++i)
                if ((subset & (1u << i)) != 0)
                    extra |= packetBits[i];
            // A bit the material already has changes nothing here, and the set drops the repeated
            // key.
            formed.insert(EffectKey(key.m_mask | extra, key.m_type).Value());
        }
    }
    // Shadow volume packets draw the built-in shadow material, with the bones when skinned.
    formed.insert(ShadowEffectKey(0).Value());
    formed.insert(ShadowEffectKey(kComponentBitBones).Value());
    // Particles, sprites and the screen passes are keyed by their type alone; dynamic geometry by
    // the static components.
    for (uint32_t type = EEffectType_Sprite; type <= EEffectType_PostProcess4xTransform; ++type)
        formed.insert(PlainEffectKey(EEffectType(type)).Value());
    formed.insert(StaticEffectKey(0).Value());

    // The component mask setting takes the normal map away when normal maps are off.
    std::set<uint64_t> withSetting = formed;
    // Walks formed and inserts into the copy, so the walk does not meet its own additions. The
    // copy keeps the keys with the normal map as well, since both states of the setting must find
    // their entries; a key without the bit maps to itself.
    for (const uint64_t value : formed)
    {
        const EffectKey key = EffectKey::FromValue(value);
        withSetting.insert(EffectKey(key.m_mask & ~kComponentBitNormalMap, key.m_type).Value());
    }
    return withSetting;
}

TEST(EffectArchivePacker, HoldsEveryKeyTheDrawCodeCanForm)
{
    const PackedEffectArchive& archive = Packed();
    // The definition masks are shared state that must be in place while the keys are formed. They
    // are cleared straight after the walk, so that they do not leak into other tests; the set
    // holds plain values and outlives them.
    StoreEffectDefinitionMasks();
    const std::set<uint64_t> formed = KeysTheRuntimeForms();
    ClearEffectDefinitionMasks();
    // The walk must reach every definition with components and their optional parts, or it
    // would prove little.
    EXPECT_GT(formed.size(), 300u);
    uint32_t missing = 0;
    for (const uint64_t value : formed)
    {
        if (archive.m_indexByKey.count(value) == 0)
        {
            // A missing key does not stop the loop, so one run lists all the gaps by mask and
            // type.
            ++missing;
            ADD_FAILURE() << "no entry for " << KeyText(EffectKey::FromValue(value));
        }
    }
    EXPECT_EQ(missing, 0u);
}

TEST(EffectArchivePacker, EveryEntryIsAnEffectTheNullBackendTakesAndValidates)
{
    const PackedEffectArchive& archive = Packed();
    // Declared before the device reference: locals are destroyed in reverse order, so the
    // reference goes first and the system that made the device last.
    NullGraphicsSystem system;
    DeviceRef<GraphicsDevice> device;
    PresentParameters parameters;
    // Nothing is drawn, so a small windowed back buffer is enough to get a device.
    parameters.m_backBufferWidth = 64;
    parameters.m_backBufferHeight = 64;
    parameters.m_backBufferFormat = EFormat_A8R8G8B8;
    parameters.m_windowed = true;
    ASSERT_EQ(system.CreateDevice(0, nullptr, ECreateFlags_HardwareVertexProcessing, parameters, device.Out()),
              kDeviceOk);
    GraphicsResourceFactory& factory = device->GetResourceFactory();

    for (uint32_t index = 0; index < archive.m_archive.EntryCount(); ++index)
    {
        EffectArchiveEntry entry;
        ASSERT_TRUE(archive.Parse(index, entry));
        SCOPED_TRACE(archive.m_packer.GetEntries()[index].m_name);
        DeviceRef<DeviceEffect> effect;
        std::string errors;
        // Stops at the first effect that cannot be created, because the technique checks below
        // call through the reference this fills.
        ASSERT_EQ(factory.CreateEffect(entry.m_code, entry.m_codeBytes, errors, effect.Out()), kDeviceOk) << errors;
        EffectHandle technique;
        // The search starts from an empty handle, so it asks for any technique that validates; the
        // line below then asks for t_2x by name.
        ASSERT_EQ(effect->FindNextValidTechnique(EffectHandle(), technique), kDeviceOk);
        EXPECT_EQ(effect->ValidateTechnique(effect->GetTechniqueByName("t_2x")), kDeviceOk);

        // The effect system's own walk over the parameters takes it too.
        Effect wrapped(entry.m_key);
        // Goes through the same code bytes a second time, now with the wrapper that looks up its
        // parameters by itself, so an entry the device accepts can still fail here.
        EXPECT_TRUE(wrapped.CreateFromCompiled(factory, entry.m_code, entry.m_codeBytes)) << wrapped.GetErrors();
        wrapped.Release();
    }
}

/// Parameters a variant must have, or must lack, by its components.
TEST(EffectArchivePacker, UberVariantsCarryTheParametersOfTheirComponentsOnly)
{
    const PackedEffectArchive& archive = Packed();
    struct ByComponent
    {
        uint32_t m_bit;
        const char* m_parameter;
    };
    // Each row is checked both ways: a set bit needs its parameter and a clear bit forbids it. A
    // variant with only the bones must have g_mWorldMatrixArray and none of the other six names.
    const ByComponent table[] = {
        {kComponentBitEnvmap, "s_samEnvironment"},
        {kComponentBitBones, "g_mWorldMatrixArray"},
        {kComponentBitNormalMap, "g_samNormalMap"},
        {kComponentBitLinearMorphDamagable, "g_samDamage"},
        {kComponentBitTextureProjection, "s_samProjector"},
        {kComponentBitAM2, "g_LightInstanceColour"},
        {kComponentBitVertexLighting, "g_fEmissiveAmount"},
    };
    uint32_t checked = 0;
    for (const auto& [value, index] : archive.m_indexByKey)
    {
        const EffectKey key = EffectKey::FromValue(value);
        // The table describes the uber effect only; other types may use these names by other
        // rules.
        if (key.m_type != EEffectType_Uber)
            continue;
        EffectArchiveEntry entry;
        ASSERT_TRUE(archive.Parse(index, entry));
        EffectPayload payload;
        ASSERT_EQ(EffectPayload::Read(entry.m_code, entry.m_codeBytes, payload), EEffectPayloadResult_Ok);
        for (const ByComponent& row : table)
            EXPECT_EQ(payload.FindParameter(row.m_parameter) >= 0, (key.m_mask & row.m_bit) != 0)
                << row.m_parameter << " in " << KeyText(key);
        ++checked;
    }
    // Without this the test would pass if no uber entry were found at all.
    EXPECT_GT(checked, 0u);
}

/// Names the draw code's binders need (a binder refuses an effect without its first ones).
struct NeededNames
{
    EEffectType m_type;
    std::vector<const char*> m_names;
};

TEST(EffectArchivePacker, SimpleEffectsDeclareTheNamesTheirBindersSet)
{
    const PackedEffectArchive& archive = Packed();
    // The entries are looked up with an empty mask, so the shadow row is the one without bones.
    const NeededNames table[] = {
        {EEffectType_Sprite, {"g_ObjectToWorld", "g_ObjectToScreen", "g_samDiffuse", "g_fAlpha", "g_fBrightness"}},
        {EEffectType_OverheadMap, {"g_ObjectToWorld", "g_ObjectToScreen", "g_samDiffuse", "g_fAlpha"}},
        {EEffectType_Particle,
         {"g_TimeAndConstants", "g_Compression", "g_ObjectToWorld", "g_fAlpha", "s_WorldToScreen", "s_CameraToScreen",
          "g_samDiffuse"}},
        {EEffectType_LineParticle, {"g_TimeAndConstants", "g_Compression", "g_ObjectToWorld", "s_WorldToScreen"}},
        {EEffectType_PostProcessSingleTransform,
         {"g_ObjectToWorld", "s_TexToWorld", "g_v4DiffuseMultiplier", "g_v4DiffuseOffset", "g_samDiffuse"}},
        {EEffectType_PostProcessColourThres,
         {"g_ObjectToWorld", "s_TexToWorld", "g_v4DiffuseMultiplier", "g_v4DiffuseOffset", "g_ColourThreshold",
          "g_samDiffuse"}},
        {EEffectType_PostProcess4xTransform,
         {"g_ObjectToWorld", "g_Tex4TexToWorld", "g_Tex4ColourMod0", "g_Tex4ColourMod1", "g_Tex4ColourMod2",
          "g_Tex4ColourMod3", "g_Texture0", "g_Texture1", "g_Texture2", "g_Texture3"}},
        {EEffectType_Shadow, {"g_ObjectToWorld", "s_WorldToScreen", "s_LightDirectionalDirection", "g_fExtrusion"}},
    };
    for (const NeededNames& row : table)
    {
        EffectArchiveEntry entry;
        ASSERT_TRUE(archive.Find(EffectKey(0, row.m_type), entry)) << row.m_type;
        EffectPayload payload;
        ASSERT_EQ(EffectPayload::Read(entry.m_code, entry.m_codeBytes, payload), EEffectPayloadResult_Ok);
        // FindParameter gives an index, so 0 is a hit and only a negative result means that the
        // name is absent. All the names of an entry are tried even after a miss.
        for (const char* name : row.m_names)
            EXPECT_GE(payload.FindParameter(name), 0) << name << " in type " << row.m_type;
    }
}

TEST(EffectArchivePacker, StagesDeclareTheUniformsTheyUseOnce)
{
    // The vertex text uses g_Ab, which merely starts like g_A, and leaves out g_D and g_E, while
    // the fragment text names g_E twice. Together they show that a stage gets one uniform for each
    // parameter it names in full, and none for the others.
    EffectSource source;
    std::string error;
    ASSERT_TRUE(EffectSourceReader::ReadVariant(
        "parameter float4x4 g_A;\nparameter float3x4 g_B;\nparameter float4 g_C[3];\n"
        "parameter samplerCube g_D : unit 2;\n"
        "parameter bool g_E;\n"
        "technique t\n{\npass p\n{\nvertex:\nx = g_A * g_B * g_C[0] * g_Ab;\nfragment:\ny = g_D; g_E; g_E;\n}\n}\n",
        {}, source, error))
        << error;
    // GLSL puts the columns first in a matrix type, so float3x4 with its 3 rows and 4 columns
    // becomes mat4x3. No declaration appears for g_Ab, which is no parameter.
    EXPECT_EQ(EffectSourcePayload::WithUniforms(source, source.m_techniques[0].m_passes[0].m_vertex),
              "uniform mat4 g_A;\nuniform mat4x3 g_B;\nuniform vec4 g_C[3];\nx = g_A * g_B * g_C[0] * g_Ab;\n");
    // The sampler's unit 2 does not show in the stage's text; the payload carries units as a field
    // of the parameter.
    EXPECT_EQ(EffectSourcePayload::WithUniforms(source, source.m_techniques[0].m_passes[0].m_fragment),
              "uniform samplerCube g_D;\nuniform bool g_E;\ny = g_D; g_E; g_E;\n");
}

TEST(EffectArchivePacker, PayloadsKeepTheDeclaredShapesAndDefaults)
{
    EffectSource source;
    std::string error;
    ASSERT_TRUE(EffectSourceReader::ReadVariant(
        "parameter float4 g_V = 1, -2, 0.5, 8;\nparameter bool g_B = true;\nparameter int g_I = -7;\n"
        "parameter float4x4 g_M[4];\nparameter sampler2D g_S : unit 3;\n"
        "technique t_2x\n{\npass p\n{\nvertex:\nv\nfragment:\nf\n}\n}\n",
        {}, source, error))
        << error;
    // The same expectations hold for the plain and the deflated payload. Where inflating is not
    // available only the plain one is tested.
    for (const bool deflate : {false, true})
    {
        if (deflate && !EffectPayload::CanInflate())
            continue;
        const std::vector<uint8_t> bytes = EffectSourcePayload::Build(source, deflate);
        EffectPayload payload;
        ASSERT_EQ(EffectPayload::Read(bytes.data(), uint32_t(bytes.size()), payload, &error), EEffectPayloadResult_Ok)
            << error;
        const std::vector<EffectPayloadParameter>& parameters = payload.GetParameters();
        ASSERT_EQ(parameters.size(), 5u);
        const float vector[] = {1.0f, -2.0f, 0.5f, 8.0f};
        // Asserted first, because memcmp reads 16 bytes and must not run past a shorter default.
        ASSERT_EQ(parameters[0].m_defaultValue.size(), sizeof vector);
        EXPECT_EQ(std::memcmp(parameters[0].m_defaultValue.data(), vector, sizeof vector), 0);
        EXPECT_EQ(parameters[1].m_type, EParameterType_Bool);
        // A bool's default takes four bytes, just like an int's, with the low byte first.
        EXPECT_EQ(parameters[1].m_defaultValue, (std::vector<uint8_t>{1, 0, 0, 0}));
        // -7 is 0xFFFFFFF9 in two's complement; stored low byte first it starts with 0xF9.
        EXPECT_EQ(parameters[2].m_defaultValue, (std::vector<uint8_t>{0xF9, 0xFF, 0xFF, 0xFF}));
        EXPECT_EQ(parameters[3].m_elements, 4);
        EXPECT_EQ(parameters[3].m_class, EParameterClass_MatrixRows);
        EXPECT_EQ(parameters[4].m_textureUnit, 3);
        ASSERT_EQ(payload.GetTechniques().size(), 1u);
        EXPECT_EQ(payload.GetTechniques()[0].m_name, "t_2x");
        // The stage's text keeps the line end of its last line.
        EXPECT_EQ(payload.GetTechniques()[0].m_passes[0].m_vertexSource, "v\n");
    }
}

/// The real sources copied to a temporary folder, one of them replaced.
class EffectArchivePackerSources : public testing::Test
{
protected:
    // Each test gets a fixture of its own and so starts from unspoilt sources. The copy is flat
    // and copy_file refuses a folder, so the source folder may hold files only. A failed ASSERT
    // here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.IsMade());
        for (const auto& file : std::filesystem::directory_iterator(PackedEffectArchive::SourceFolder()))
            std::filesystem::copy_file(file.path(), Folder() / file.path().filename());
    }
    std::filesystem::path Folder() const { return std::filesystem::path(m_folder.Path()); }
    void Replace(const std::string& file, const std::string& text) const
    {
        // Binary mode keeps each "\n" a single byte on every platform. The stream is a temporary
        // that closes at the end of this statement, so the text is on disk before a test packs it.
        std::ofstream(Folder() / file, std::ios::binary | std::ios::trunc) << text;
    }

    TempFolder m_folder;
};

TEST_F(EffectArchivePackerSources, RefusesADamagedSourceNamingTheVariantAndLine)
{
    // The #if opens on the second line and the text ends without closing it; the error gives the
    // line of the opening #if, not the end of the file.
    Replace("QWDS_PP_COLOUR_THRES.qfx", "parameter float a;\n#if defined(Component_Fog)\n");
    EffectArchivePacker packer;
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(packer.Pack(Folder(), bytes, error));
    EXPECT_EQ(error, "QWDS_PP_COLOUR_THRES.qfx as QWDS_PP_COLOUR_THRES, line 2: #if not closed by #endif");
}

TEST_F(EffectArchivePackerSources, RefusesAMissingSource)
{
    std::filesystem::remove(Folder() / "qwds_shadow.qfx");
    EffectArchivePacker packer;
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(packer.Pack(Folder(), bytes, error));
    // The path is built by the same expression as the removed file's, so the separators match on
    // every platform.
    EXPECT_EQ(error, "cannot read " + (Folder() / "qwds_shadow.qfx").string());
}

TEST_F(EffectArchivePackerSources, RefusesAVariantLargerThanAnEffectEntry)
{
    // Numbers that do not repeat, so that deflating cannot bring the text under the limit.
    std::string table = "const float kTable[] = float[](";
    // A fixed start value makes the same text in every run. The unsigned arithmetic wraps at 2^32,
    // and with this multiplier and odd addend the sequence visits all 2^32 values before one
    // returns. Deflating still needs about 4 bytes for each number, some 64000 for the 16000 of
    // them, well above the limit of 32768.
    uint32_t state = 12345;
    for (int i = 0; i < 16000; ++i)
    {
        state = state * 1664525u + 1013904223u;
        table += std::to_string(state) + ".0,";
    }
    // Every number above ends in a comma, so one last element closes the list.
    table += "0.0);\n";
    // The table sits in an otherwise complete technique, so that the source reads without error
    // and only its size is left to refuse.
    Replace("QWDS_DRT_SCT.qfx", "technique t_2x\n{\npass p0\n{\nvertex:\n" + table +
                                    "void main() {}\nfragment:\nvoid main() {}\n}\n}\n");
    EffectArchivePacker packer;
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(packer.Pack(Folder(), bytes, error));
    // Only the fixed parts of the message are compared; the size between them depends on how well
    // the text deflates.
    EXPECT_NE(error.find("QWDS_DRT_SCT (mask 0x0, type 1) takes "), std::string::npos) << error;
    EXPECT_NE(error.find("more than the 32768 an effect entry may hold"), std::string::npos) << error;
}

TEST_F(EffectArchivePackerSources, TheDemoTreeGetsThePackedArchiveAtItsGamePath)
{
    // The demo sources are the data-src folder; its effect sources sit below it.
    const std::filesystem::path demoSources = Folder() / "data-src";
    const std::filesystem::path sourceFolder = demoSources / EffectArchivePacker::kSourceFolder;
    // The fixture's copies lie directly in the folder, but WriteArchive looks below the demo
    // sources, so the files are copied once more to that place.
    std::filesystem::create_directories(sourceFolder);
    for (const auto& file : std::filesystem::directory_iterator(PackedEffectArchive::SourceFolder()))
        std::filesystem::copy_file(file.path(), sourceFolder / file.path().filename());
    std::string error;
    // Neither the out folder nor GPUPrograms below it exists yet, so the writer has to make them.
    ASSERT_TRUE(DemoEffectData::WriteArchive(demoSources, Folder() / "out", error)) << error;

    std::ifstream file(Folder() / "out" / "GPUPrograms" / "AllShaders.chunk", std::ios::binary);
    ASSERT_TRUE(file.good());
    // The extra parentheses around the first iterator are needed: without them this line would
    // declare a function instead of a vector.
    const std::vector<uint8_t> written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Packing from another folder must give the same bytes, so nothing in the archive may depend
    // on the path of the sources or the time of the run.
    EXPECT_EQ(written, Packed().m_bytes);
}
}
