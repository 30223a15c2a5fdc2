#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The compiled-effect payload ("QFX") that an effect archive entry carries and that
// GraphicsResourceFactory::CreateEffect reads. All integers are little-endian; every offset
// inside a section is checked against that section before it is used.
//
//   header, 28 bytes at 0:
//     +0  "QFX1"                 +4  u16 format version (1)      +6  u16 flags (bit 0: deflated strings)
//     +8  u16 parameter count p  +10 u16 technique count t
//     +12 u32 string table offset     +16 u32 parameter table offset
//     +20 u32 technique table offset  +24 u32 default-value block offset
//   (section offsets are from the payload start, at or after the header; a section ends where the
//   next one begins and the last at the payload's end, so sections never overlap; of sections
//   starting at the same offset all but the last in the order parameters, techniques, defaults,
//   strings are empty)
//
//   parameter record, 24 bytes (p of them):
//     +0  u32 name (string offset)   +4  u8 class   +5 u8 type   +6 u8 rows   +7 u8 columns
//     +8  u16 elements (0: not an array)   +10 u8 texture unit (0xFF: none)   +11 u8 flags (0)
//     +12 u32 default offset (in the default block)   +16 u32 default bytes (0: zeros)
//     +20 u32 sampler override offset (in the default block; 0xFFFFFFFF: none)
//
//   technique record, 8 bytes + 16 per pass (t of them, one after the other):
//     +0  u32 name (string offset)   +4 u16 pass count (1)   +6 u16 required features (EEffectFeature)
//     per pass: u32 vertex source (string offset), u32 its bytes, u32 fragment source, u32 its bytes
//
//   sampler override, 8 bytes: u8 min, mag, mip filter (ETextureFilter), u8 address U, V, W
//   (ETextureAddress), u16 0. Used for texture units 4 and up; units 0-3 take the render state's
//   samplers.
//
//   string table: zero-terminated texts (names, GLSL sources); string offsets count from its
//   start, and a source's byte count excludes its terminator. When flag bit 0 is set the string
//   table section holds u32 inflated size followed by a zlib stream of that many bytes.
//
// Class and type numbers are the ones EParameterClass / EParameterType (DeviceEffect.h) use:
// class 0-3 with type 1 (bool), 2 (int) or 3 (float); class 4 (object) with 7 (texture 2-D),
// 9 (texture cube), 12 (sampler 2-D) or 14 (sampler cube). Scalars are 1 x 1, vectors 1 x 1-4,
// matrices 1-4 x 1-4, objects 0 x 0 and never arrays. Values are 4 bytes per component, matrices
// row-major, arrays packed element after element.
//
// The sources are GLSL 330 bodies without a #version line: the device puts its prologue first
// (the D3dFixedState block, QFX_POSITION0 ... QFX_NORMAL1 attribute locations,
// QfxFinishVertex(vec4 clip) to end every vertex shader and QfxFinishFragment(vec4 colour) to end
// every fragment shader). Each uniform a pass uses is a parameter of the same name and a matching
// type (a sampler2D / samplerCube uniform for a texture or sampler parameter, read on the
// parameter's unit), or the technique does not validate. A Direct3D R x C matrix is a GLSL matCxR
// holding the row-major values as set, so `v * M` is the row-vector product; matrices the
// renderer transposes before setting them are used as `M * v`.

namespace EffectPayloadFormat
{
constexpr uint8_t kMagic[4] = {'Q', 'F', 'X', '1'};
constexpr uint16_t kVersion = 1;
constexpr uint16_t kFlagDeflated = 0x1;          ///< the string table is a zlib stream
constexpr uint16_t kKnownFlags = kFlagDeflated;

constexpr uint32_t kHeaderBytes = 28;
constexpr uint32_t kParameterRecordBytes = 24;
constexpr uint32_t kTechniqueRecordBytes = 8;    ///< without its passes
constexpr uint32_t kPassRecordBytes = 16;
constexpr uint32_t kSamplerOverrideBytes = 8;

constexpr uint32_t kMaxParameters = 80;          ///< the effect's parameter table holds no more
constexpr uint32_t kMaxTechniques = 16;
constexpr uint32_t kPassesPerTechnique = 1;      ///< effects are drawn in one pass
constexpr uint32_t kMaxElements = 256;           ///< the longest array (the bone matrices)
constexpr uint32_t kMaxTextureUnits = 8;       ///< the device's texture stages
constexpr uint32_t kFirstEffectSamplerUnit = 4;  ///< units below belong to the render state's samplers
constexpr uint8_t kNoTextureUnit = 0xFF;
constexpr uint32_t kNoSamplerOverride = 0xFFFFFFFFu;
constexpr uint32_t kBytesPerComponent = 4;
/// Largest inflated string table accepted (a deflated table could otherwise claim any size).
constexpr uint32_t kMaxInflatedStringBytes = 1u << 20;

// Header field offsets.
constexpr uint32_t kVersionOffset = 4;
constexpr uint32_t kFlagsOffset = 6;
constexpr uint32_t kParameterCountOffset = 8;
constexpr uint32_t kTechniqueCountOffset = 10;
constexpr uint32_t kStringTableOffset = 12;
constexpr uint32_t kParameterTableOffset = 16;
constexpr uint32_t kTechniqueTableOffset = 20;
constexpr uint32_t kDefaultBlockOffset = 24;
}

/// Features a technique can need beyond the minimum device; a technique needing one the device
/// lacks does not validate.
enum EEffectFeature : uint16_t
{
    EEffectFeature_S3tc = 0x1,   ///< DXT-compressed textures
    EEffectFeature_Known = EEffectFeature_S3tc,
};

/// Why a payload was refused (Ok when it was read).
enum [[nodiscard]] EEffectPayloadResult
{
    EEffectPayloadResult_Ok,
    EEffectPayloadResult_Truncated,            ///< shorter than its header
    EEffectPayloadResult_BadMagic,
    EEffectPayloadResult_BadVersion,
    EEffectPayloadResult_UnknownFlags,
    EEffectPayloadResult_BadDeflate,           ///< the deflated string table does not inflate as stated
    EEffectPayloadResult_BadCounts,            ///< too many parameters, no or too many techniques
    EEffectPayloadResult_BadSection,           ///< a section outside the payload or overlapping another
    EEffectPayloadResult_BadString,            ///< a name or source outside the string table or unterminated
    EEffectPayloadResult_BadParameter,         ///< a class, type, shape, unit or flag out of range, or a duplicate name
    EEffectPayloadResult_BadDefault,           ///< a default value or sampler override outside the block or of the wrong size
    EEffectPayloadResult_BadTechnique,         ///< a pass count other than one, or a duplicate name
};

/// Filter and address of an effect-owned sampler (texture units 4 and up).
struct EffectSamplerOverride
{
    uint8_t m_minFilter = 2;   ///< ETextureFilter
    uint8_t m_magFilter = 2;
    uint8_t m_mipFilter = 2;
    uint8_t m_addressU = 1;    ///< ETextureAddress
    uint8_t m_addressV = 1;
    uint8_t m_addressW = 1;
    friend bool operator==(const EffectSamplerOverride&, const EffectSamplerOverride&) = default;
};

/// One parameter of a read payload.
struct EffectPayloadParameter
{
    std::string_view m_name;              ///< into the payload's own copy of the strings
    uint8_t m_class = 0;                  ///< EParameterClass
    uint8_t m_type = 0;                   ///< EParameterType
    uint8_t m_rows = 0;
    uint8_t m_columns = 0;
    uint16_t m_elements = 0;              ///< 0: not an array
    uint8_t m_textureUnit = EffectPayloadFormat::kNoTextureUnit;
    uint8_t m_flags = 0;
    std::vector<uint8_t> m_defaultValue;  ///< ValueBytes() bytes (zeros without a stored default)
    bool m_hasSamplerOverride = false;
    EffectSamplerOverride m_samplerOverride;

    bool IsObject() const;                ///< a texture or sampler
    bool IsMatrix() const;
    /// Bytes of the value: rows x columns x 4 per element (at least one element); 0 for objects.
    uint32_t ValueBytes() const;
};

/// One pass: the GLSL bodies, without the prologue the backend adds.
struct EffectPayloadPass
{
    std::string_view m_vertexSource;
    std::string_view m_fragmentSource;
};

struct EffectPayloadTechnique
{
    std::string_view m_name;
    uint16_t m_requiredFeatures = 0;      ///< EEffectFeature bits (unknown bits are kept)
    std::vector<EffectPayloadPass> m_passes;
};

/// A read and checked effect payload. It owns copies of its strings and values, so the bytes it
/// was read from may go at once. Not copyable (the views point into its own storage); movable.
class EffectPayload
{
public:
    EffectPayload() = default;
    EffectPayload(const EffectPayload&) = delete;
    EffectPayload& operator=(const EffectPayload&) = delete;
    EffectPayload(EffectPayload&&) noexcept = default;
    EffectPayload& operator=(EffectPayload&&) noexcept = default;

    /// Reads `bytes` bytes at `data` into `payload`. On a refusal `payload` is left empty and
    /// `error` (when given) says what is wrong and where.
    static EEffectPayloadResult Read(const void* data, uint32_t bytes, EffectPayload& payload,
                                     std::string* error = nullptr);

    /// True when this build can read payloads whose strings are deflated (it links zlib, so
    /// always; kept for the tools that choose whether to deflate).
    static bool CanInflate();
    static const char* DescribeResult(EEffectPayloadResult result);

    const std::vector<EffectPayloadParameter>& GetParameters() const { return m_parameters; }
    const std::vector<EffectPayloadTechnique>& GetTechniques() const { return m_techniques; }
    uint16_t GetFlags() const { return m_flags; }
    /// Index of the parameter / technique of that name, or -1.
    int32_t FindParameter(std::string_view name) const;
    int32_t FindTechnique(std::string_view name) const;

private:
    uint16_t m_flags = 0;
    /// The (inflated) string table, terminators included; a vector, so that the views into it
    /// survive a move.
    std::vector<char> m_strings;
    std::vector<EffectPayloadParameter> m_parameters;
    std::vector<EffectPayloadTechnique> m_techniques;

    friend class EffectPayloadParser;
};
