/*
 * Builds the default user configuration, checks a stored one and repairs its values field by
 * field. Loaded bytes first pass the size, version and checksum test; then one table, built on
 * first use, drives both validation and repair, giving each field's offset, storage kind and
 * allowed values. Repair takes replacement values from a second block of defaults, such as
 * FillDefaultSettings makes. Neither filling nor repairing updates the checksum word, so the
 * checksum must be computed and stored after the last change.
 */
#include "game/codec/UserConfigBlock.h"

#include "game/codec/ProfileChecksums.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>

namespace
{
using namespace SettingsLayout;
using Field = UserConfigField;

// The allowed values are doubles because ReadUserConfigField returns every numeric kind as a
// double, so one comparison loop serves them all.
constexpr double kCameraModes[] = {74, 77, 81};
constexpr double kChannelCounts[] = {32, 48, 64};
constexpr double kSampleRates[] = {11025, 22050, 44100, 48000};
constexpr double kTextureSizes[] = {256, 512, 1024, 2048};
/// The pixel formats a display mode may name: X8R8G8B8, R5G6B5, X1R5G5B5, A2R10G10B10.
constexpr double kPixelFormats[] = {22, 23, 24, 35};
// Number of languages; the highest valid index is one less, 13. The aspect and device kind counts
// are used in the same way.
constexpr int kLanguageCount = 14;
constexpr int kAspectCount = 3;
constexpr int kDeviceKindCount = 3;
constexpr int kMaxShaderLevel = 15;
// An inclusive limit for both the width and the height of a display mode.
constexpr uint32_t kLargestModeSide = 16384;
constexpr int kRefreshLimit = 1000;

constexpr uint32_t kDefaultModeWidth = 1024;
constexpr uint32_t kDefaultModeHeight = 768;
constexpr uint32_t kDefaultModeRefresh = 60;
constexpr uint32_t kDefaultModeFormat = 22;
constexpr uint8_t kDefaultFlags = 0x1F;
// Added to the default flags for territories 2 and 3 only.
constexpr uint8_t kSubtitleFlag = 0x40;
constexpr uint8_t kDefaultReserved3289 = 50;
// The second era's music files are numbered after the 48 of the first.
constexpr int kEraTrackOffset = 48;

template <size_t N>
Field SetField(const char* name, size_t offset, Field::EKind kind, const double (&set)[N])
{
    // The field keeps a pointer to the set, so the array must outlive the table; the constants
    // above do. Low and high stay 0 because a field with a set is never compared with a range.
    return Field{name, offset, kind, 0, 0, set, int(N)};
}

Field Switch(const char* name, size_t offset)
{
    // A stored byte of 2 or more is invalid, not another way to say on.
    return Field{name, offset, Field::EKind_U8, 0, 1};
}

std::vector<Field> BuildFields()
{
    // Names of the numbered fields live as long as the table.
    static std::deque<std::string> names;
    // A deque does not move its elements when it grows at the end, so the pointers handed out stay
    // valid. In a vector, growth would move the strings and could leave earlier names dangling.
    auto named = [](std::string text) { return names.emplace_back(std::move(text)).c_str(); };

    // Offsets without an entry, such as the reserved bytes and the binding table, are neither
    // validated nor repaired. The order here is the order in which SanitiseUserConfig reports
    // changes.
    std::vector<Field> fields;
    fields.push_back(SetField("camera mode", kCameraMode, Field::EKind_U32, kCameraModes));
    fields.push_back({"motion blur", kMotionBlur, Field::EKind_F32, 0.0, 0.8});
    fields.push_back(Switch("camera blur", kCameraBlur));
    fields.push_back(Switch("crash effects", kCrashEffects));
    fields.push_back(Switch("speed effects", kSpeedEffects));
    fields.push_back({"audio language", kAudioLanguage, Field::EKind_U8, 0, kLanguageCount - 1});
    fields.push_back({"text language", kTextLanguage, Field::EKind_U8, 0, kLanguageCount - 1});
    fields.push_back({"master volume", kMasterVolume, Field::EKind_U8, 0, 100});
    fields.push_back({"effects volume", kEffectsVolume, Field::EKind_U8, 0, 100});
    fields.push_back({"music volume", kMusicVolume, Field::EKind_U8, 0, 100});
    fields.push_back(SetField("sound channels", kChannels, Field::EKind_I16, kChannelCounts));
    // Read as a signed byte, so a stored 0xFF is -1 and valid, while 0x80 is -128 and is refused.
    fields.push_back({"sound device", kSoundDevice, Field::EKind_I8, -1, 127});
    fields.push_back(Switch("eax", kEax));
    fields.push_back(SetField("sample rate", kSampleRate, Field::EKind_U32, kSampleRates));
    // The field covers the 32 name bytes of a 36-byte record, so track 2 starts at 40 + 36 = 76.
    // Names count from 1, offsets from 0.
    for (int track = 0; track < kTrackCount; ++track)
        fields.push_back({named("music track " + std::to_string(track + 1)), kMusicTracks + track * kTrackRecordSize,
                          Field::EKind_Text8, 0, 0, nullptr, 0, int(kTrackNameBytes)});
    for (int entry = 0; entry < kTrackCount; ++entry)
        fields.push_back({named("play order " + std::to_string(entry)), kPlayOrder + entry, Field::EKind_U8, 0,
                          kTrackCount - 1});
    fields.push_back({"number of tracks", kNumberOfTracks, Field::EKind_U8, 0, kTrackCount});
    fields.push_back(Switch("playlist flag", kPlaylistFlag));
    // -1 is allowed here, and it is also the default; the playlist position has to be 0 or more.
    fields.push_back({"current track", kCurrentTrack, Field::EKind_I16, -1, kTrackCount - 1});
    fields.push_back({"playlist position", kPlaylistPosition, Field::EKind_I16, 0, kTrackCount - 1});
    fields.push_back({"aspect", kAspect, Field::EKind_U8, 0, kAspectCount - 1});
    fields.push_back(Switch("shadows", kShadows));
    // The range is all that 16 bits can hold, so this field and the next never fail. The same goes
    // for the flags byte with 0 to 255.
    fields.push_back({"screen offset x", kScreenOffsetX, Field::EKind_I16, -32768, 32767});
    fields.push_back({"screen offset y", kScreenOffsetY, Field::EKind_I16, -32768, 32767});
    fields.push_back({"display mode index", kDisplayMode + kModeIndex, Field::EKind_U32, 0, 1 << 16});
    fields.push_back({"display mode text", kDisplayMode + kModeText, Field::EKind_Text16, 0, 0, nullptr, 0,
                      kModeTextUnits});
    fields.push_back({"display width", kDisplayMode + kModeWidth, Field::EKind_U32, 1, kLargestModeSide});
    fields.push_back({"display height", kDisplayMode + kModeHeight, Field::EKind_U32, 1, kLargestModeSide});
    fields.push_back({"refresh rate", kDisplayMode + kModeRefresh, Field::EKind_U32, 0, kRefreshLimit});
    fields.push_back(SetField("pixel format", kDisplayMode + kModeFormat, Field::EKind_U32, kPixelFormats));
    fields.push_back(Switch("anti-aliasing", kAntiAliasing));
    fields.push_back(Switch("vertical sync", kVerticalSync));
    fields.push_back(Switch("normal maps", kNormalMaps));
    fields.push_back({"shader level", kShaderLevel, Field::EKind_I8, 0, kMaxShaderLevel});
    fields.push_back({"gamma", kGamma, Field::EKind_F32, 0.5, 2.5});
    fields.push_back(SetField("texture resolution", kTextureResolution, Field::EKind_U32, kTextureSizes));
    fields.push_back({"input device kind", kInputDeviceKind, Field::EKind_U8, 0, kDeviceKindCount - 1});
    fields.push_back(Switch("vibration", kVibration));
    fields.push_back(Switch("invert look", kInvertLook));
    fields.push_back({"mouse sensitivity", kSensitivity, Field::EKind_F32, 0.5, 1.5});
    fields.push_back({"dead zone", kDeadZone, Field::EKind_F32, 0.0, 0.5});
    fields.push_back({"flags", kFlags, Field::EKind_U8, 0, 255});
    fields.push_back({"traffic density", kTrafficDensity, Field::EKind_F32, 0.5, 1.0});
    fields.push_back({"cop difficulty", kCopDifficulty, Field::EKind_U8, 0, 3});
    for (int reward = 0; reward < kRewardFlagCount; ++reward)
        fields.push_back({named("reward " + std::to_string(reward)), kRewardFlags + reward, Field::EKind_U8, 0, 3});
    fields.push_back(Switch("legal notice seen", kLegalNoticeSeen));
    return fields;
}

bool TextEndsInside(const uint8_t* block, const Field& field)
{
    // Text16 counts 16-bit units, so its zero must be two bytes wide. The bytes 00 01 start with a
    // zero but form the unit 0x0100, which does not end the text.
    const size_t unit = field.m_kind == Field::EKind_Text16 ? 2 : 1;
    for (int i = 0; i < field.m_count; ++i)
    {
        const uint8_t* p = block + field.m_offset + i * unit;
        if (p[0] == 0 && (unit == 1 || p[1] == 0))
            return true;
    }
    // No zero within the field: a reader of the text would run on into the next field.
    return false;
}

// The width of a field in the block, which is how much SanitiseUserConfig copies from the
// defaults. Text counts are in units, so 32 units of Text16 are 64 bytes.
size_t FieldBytes(const Field& field)
{
    switch (field.m_kind)
    {
    case Field::EKind_U8:
    case Field::EKind_I8: return 1;
    case Field::EKind_I16: return 2;
    case Field::EKind_U32:
    case Field::EKind_F32: return 4;
    case Field::EKind_Text8: return size_t(field.m_count);
    case Field::EKind_Text16: return size_t(field.m_count) * 2;
    }
    return 0;
}
}  // namespace

void FillDefaultSettings(uint8_t* block, const UserConfigDefaults& defaults)
{
    // Every field not stored below keeps 0, among them the checksum, the display mode's index and
    // text, the input device kind, the cop difficulty and the reward flags.
    std::memset(block, 0, kSize);
    StoreU32(block, kVersionWord, kVersion);
    StoreU32(block, kCameraMode, 74);
    StoreF32(block, kMotionBlur, 0.6f);
    StoreF32(block, kUnusedFloat, 1.0f);
    block[kCameraBlur] = 1;
    block[kCrashEffects] = 1;
    block[kSpeedEffects] = 1;
    block[kAudioLanguage] = uint8_t(defaults.m_audioLanguage);
    block[kTextLanguage] = uint8_t(defaults.m_textLanguage);
    block[kSoundOutputMode] = uint8_t(defaults.m_soundOutputMode);
    block[kMasterVolume] = 100;
    block[kEffectsVolume] = 100;
    block[kMusicVolume] = 70;
    StoreI16(block, kChannels, 64);
    block[kSoundDevice] = 0;
    block[kEax] = 1;
    StoreU32(block, kSampleRate, 44100);
    // Era 0 gets the files 01 to 48, any other era 49 to 96.
    const int firstTrack = defaults.m_era == 0 ? 1 : 1 + kEraTrackOffset;
    for (int track = 0; track < kTrackCount; ++track)
    {
        // The array is zeroed first and copied whole, so the bytes after the terminator are stored
        // as zeros. The name takes 12 characters and fits easily; the record's last four bytes
        // stay 0 from the clearing above.
        char name[kTrackNameBytes] = {};
        std::snprintf(name, sizeof(name), "MUSIC\\%02d.XA", firstTrack + track);
        std::memcpy(block + kMusicTracks + track * kTrackRecordSize, name, sizeof(name));
        // The play order starts as the identity: entry 0 plays track 0 and so on.
        block[kPlayOrder + track] = uint8_t(track);
    }
    block[kNumberOfTracks] = uint8_t(kTrackCount);
    block[kPlaylistFlag] = 1;
    StoreI16(block, kCurrentTrack, -1);
    StoreI16(block, kPlaylistPosition, 0);
    block[kDisplayByte0] = uint8_t(defaults.m_displayByte0);
    block[kDisplayByte1] = uint8_t(defaults.m_displayByte1);
    block[kAspect] = uint8_t(defaults.m_aspect);
    block[kShadows] = 1;
    StoreU32(block, kDisplayMode + kModeWidth, kDefaultModeWidth);
    StoreU32(block, kDisplayMode + kModeHeight, kDefaultModeHeight);
    StoreU32(block, kDisplayMode + kModeRefresh, kDefaultModeRefresh);
    StoreU32(block, kDisplayMode + kModeFormat, kDefaultModeFormat);
    block[kAntiAliasing] = defaults.m_multisampling ? 1 : 0;
    block[kVerticalSync] = 1;
    block[kNormalMaps] = 1;
    // Turns a count into the highest index: 4 levels give 3. A count of 0 or less gives 0 rather
    // than a negative number cut down to a byte.
    block[kShaderLevel] = uint8_t(defaults.m_shaderLevelCount > 0 ? defaults.m_shaderLevelCount - 1 : 0);
    StoreF32(block, kGamma, 2.0f);
    StoreU32(block, kTextureResolution, 512);
    block[kVibration] = uint8_t(defaults.m_vibration);
    StoreF32(block, kSensitivity, 1.0f);
    StoreF32(block, kDeadZone, 0.1f);
    // A given table must have 1284 readable bytes. Without one the bindings stay zero.
    if (defaults.m_bindingTable != nullptr)
        std::memcpy(block + kBindingTable, defaults.m_bindingTable, kBindingTableSize);
    const bool subtitles = defaults.m_territory == 2 || defaults.m_territory == 3;
    // 0x1F normally, 0x1F | 0x40 = 0x5F with subtitles.
    block[kFlags] = uint8_t(kDefaultFlags | (subtitles ? kSubtitleFlag : 0));
    block[kReserved3289] = kDefaultReserved3289;
    StoreF32(block, kTrafficDensity, 0.7f);
}

EUserConfigCheck CheckUserConfigBytes(const uint8_t* bytes, size_t length)
{
    // Longer input is accepted, but only its first 3320 bytes are looked at. This test comes first
    // because the loads below rely on the length.
    if (length < kSize)
        return EUserConfigCheck_Short;
    // A block of another version is reported as such even when its checksum is also wrong, since
    // the version is tested first.
    if (LoadU32(bytes, kVersionWord) != kVersion)
        return EUserConfigCheck_WrongVersion;
    if (LoadU32(bytes, kChecksum) != ComputeUserConfigChecksum(bytes, kSize))
        return EUserConfigCheck_WrongChecksum;
    return EUserConfigCheck_Ok;
}

const char* DescribeUserConfigCheck(EUserConfigCheck check)
{
    switch (check)
    {
    case EUserConfigCheck_Ok: return "valid";
    case EUserConfigCheck_Short: return "shorter than 3320 bytes";
    case EUserConfigCheck_WrongVersion: return "the version is not 0x00010008";
    case EUserConfigCheck_WrongChecksum: return "the checksum does not match";
    }
    return "unknown";
}

const std::vector<UserConfigField>& UserConfigFields()
{
    // Built once, on the first call. The table stays unchanged for the life of the program, so the
    // returned reference and the fields in it can be kept.
    static const std::vector<UserConfigField> fields = BuildFields();
    return fields;
}

// A double holds every 8, 16 and 32-bit integer exactly, so later comparisons with the allowed
// values lose nothing. Text has no number and reads as 0; its validity is decided by its
// terminator instead.
double ReadUserConfigField(const uint8_t* block, const UserConfigField& field)
{
    switch (field.m_kind)
    {
    case Field::EKind_U8: return block[field.m_offset];
    case Field::EKind_I8: return int8_t(block[field.m_offset]);
    case Field::EKind_I16: return LoadI16(block, field.m_offset);
    case Field::EKind_U32: return LoadU32(block, field.m_offset);
    case Field::EKind_F32: return LoadF32(block, field.m_offset);
    case Field::EKind_Text8:
    case Field::EKind_Text16: return 0;
    }
    return 0;
}

// Text must end inside its field; a number must be in its set, or in its inclusive range if it has
// none. The float limits are narrowed for a reason: motion blur stored as 0.8 reads back as about
// 0.800000012 and would fail against the double 0.8.
bool IsUserConfigFieldValid(const uint8_t* block, const UserConfigField& field)
{
    if (field.m_kind == Field::EKind_Text8 || field.m_kind == Field::EKind_Text16)
        return TextEndsInside(block, field);
    const double value = ReadUserConfigField(block, field);
    // Stops NaN and infinities, which only the float kind can hold.
    if (!std::isfinite(value))
        return false;
    if (field.m_set != nullptr)
    {
        for (int i = 0; i < field.m_setCount; ++i)
        {
            // Exact equality is intended: a sample rate of 44101 is not rounded to 44100 but
            // refused.
            if (value == field.m_set[i])
                return true;
        }
        return false;
    }
    // Floats are stored single precision: compare the range in single precision too.
    if (field.m_kind == Field::EKind_F32)
        return float(value) >= float(field.m_low) && float(value) <= float(field.m_high);
    return value >= field.m_low && value <= field.m_high;
}

// Replaces each invalid field and returns the names of those changed, an empty list if all were
// valid. Values copied from the defaults are not tested again, so that block must itself hold
// valid values at the same offsets.
std::vector<std::string> SanitiseUserConfig(uint8_t* block, const uint8_t* defaults)
{
    std::vector<std::string> changed;
    for (const Field& field : UserConfigFields())
    {
        if (IsUserConfigFieldValid(block, field))
            continue;
        // Overlong text is cut rather than replaced: a zero in the last unit ends it and the rest
        // is kept. For the first track this is byte 40 + 32 - 1 = 71.
        if (field.m_kind == Field::EKind_Text8)
            block[field.m_offset + field.m_count - 1] = 0;
        else if (field.m_kind == Field::EKind_Text16)
            StoreU16(block, field.m_offset + (field.m_count - 1) * 2, 0);
        else
            std::memcpy(block + field.m_offset, defaults + field.m_offset, FieldBytes(field));
        changed.emplace_back(field.m_name);
    }
    return changed;
}
