#pragma once

#include "game/codec/ProfileLayout.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// The values of the platform and the machine that the default settings take.
struct UserConfigDefaults
{
    int m_territory = 0;
    int m_textLanguage = 0;
    int m_audioLanguage = 0;
    int m_soundOutputMode = 1;
    int m_displayByte0 = 0;
    int m_displayByte1 = 0;
    int m_aspect = 0;
    int m_vibration = 0;
    /// The era of the current level (0 "Then"); the music tracks are numbered by it.
    int m_era = 0;
    bool m_multisampling = false;
    int m_shaderLevelCount = 1;
    /// The binding table of the plain input files; null leaves the table zero.
    const uint8_t* m_bindingTable = nullptr;
};

/// Fills a 3320-byte settings block with the defaults (checksum 0, unused gaps zero).
void FillDefaultSettings(uint8_t* block, const UserConfigDefaults& defaults);

/// What checking a configuration file's bytes found.
enum EUserConfigCheck
{
    EUserConfigCheck_Ok,
    EUserConfigCheck_Short,           ///< fewer than 3320 bytes
    EUserConfigCheck_WrongVersion,
    EUserConfigCheck_WrongChecksum,
};

/// Checks the first 3320 bytes of a configuration file (more may be given: only those count).
EUserConfigCheck CheckUserConfigBytes(const uint8_t* bytes, size_t length);
const char* DescribeUserConfigCheck(EUserConfigCheck check);

/// One field of the settings block as the checks and the data tool see it.
struct UserConfigField
{
    enum EKind
    {
        EKind_U8,
        EKind_I8,
        EKind_I16,
        EKind_U32,
        EKind_F32,
        EKind_Text8,     ///< a narrow text of m_count bytes
        EKind_Text16,    ///< a UTF-16 text of m_count units
    };
    const char* m_name;
    size_t m_offset;
    EKind m_kind;
    /// Allowed values: an inclusive range, or (with m_set) a list of values.
    double m_low;
    double m_high;
    const double* m_set = nullptr;
    int m_setCount = 0;
    int m_count = 1;
};

/// The fields with a set or range, the texts, the track list and the reward flags, in block order.
const std::vector<UserConfigField>& UserConfigFields();
/// A field's value as a number (texts answer 0).
double ReadUserConfigField(const uint8_t* block, const UserConfigField& field);
/// Whether a field's value lies in its set or range (a text: whether it ends inside its field).
bool IsUserConfigFieldValid(const uint8_t* block, const UserConfigField& field);

/// Puts every field of a valid block that lies outside its set or range back to its value in
/// `defaults` (texts are cut at the end of their field instead). Answers the names of the fields
/// changed, in block order.
std::vector<std::string> SanitiseUserConfig(uint8_t* block, const uint8_t* defaults);
