#pragma once

#include <cstdint>

/// A file time broken down in UTC (no local-time conversion), as the save screens show it.
struct SaveFileTime
{
    uint8_t m_unused = 0;
    uint8_t m_second = 0;
    uint8_t m_minute = 0;
    uint8_t m_hour = 0;
    uint8_t m_day = 0;      ///< 1-31
    uint8_t m_month = 0;    ///< 1-12
    uint16_t m_year = 0;
};

static_assert(sizeof(SaveFileTime) == 8);

/// One save as the listing operations describe it. Texts are UTF-16 and zero-terminated.
struct SaveInfo
{
    static constexpr int kFileNameUnits = 260;
    static constexpr int kSaveNameUnits = 32;
    static constexpr int kDescriptionUnits = 260;

    char16_t m_fileName[kFileNameUnits] = {};
    char16_t m_saveName[kSaveNameUnits] = {};          ///< the file name without its extension
    char16_t m_description[kDescriptionUnits] = {};    ///< from the header
    uint32_t m_payloadSize = 0;                        ///< bytes; 0 from the folder listing
    uint32_t m_zero = 0;
    SaveFileTime m_creation;
    SaveFileTime m_lastWrite;
};

static_assert(sizeof(SaveInfo) == 1128);
