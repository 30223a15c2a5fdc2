#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// One item of an overlay file as it is authored: the fields of its 112-byte record. Sizes and the
/// wrap width are in reference pixels; positions are fractions of the screen.
struct OverlayItemSource
{
    int32_t m_kind = 1;            ///< 1 sprite, 2 text, 3 rotated sprite (others are written as given)
    int16_t m_id = 0;
    int16_t m_group = 0;
    bool m_visible = true;
    float m_colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint16_t m_texture = 0;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;          ///< reference pixels (kinds 1 and 3)
    float m_height = 0.0f;
    float m_uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float m_pixelWidth = 0.0f;     ///< in a 1280 by 720 picture
    float m_pixelHeight = 0.0f;
    uint8_t m_pivotX = 0;
    uint8_t m_pivotY = 0;
    float m_angle = 0.0f;
    int32_t m_fontSlot = 0;        ///< kind 2
    float m_wrapWidth = 0.0f;      ///< reference pixels
    float m_scale[2] = {1.0f, 1.0f};
    int32_t m_align = 0;
    int32_t m_stringId = 0;
};

/// A whole overlay file as it is authored.
struct OverlayFileSource
{
    float m_referenceWidth = 1280.0f;
    float m_referenceHeight = 720.0f;
    std::vector<OverlayItemSource> m_items;
};

/// Writes overlay files (".BIN"): a 28-byte header, then the 112-byte item records.
namespace OverlayFileWriter
{
inline constexpr uint32_t kMagic = 0xF1A690BDu;
inline constexpr uint32_t kHeaderBytes = 28;
inline constexpr uint32_t kRecordBytes = 112;

std::vector<uint8_t> Write(const OverlayFileSource& source);

/// Reads the authored text form: "REFERENCE w h", and one item a line, "SPRITE", "ROTATED" or
/// "TEXT" followed by key=value fields (see data-src/HUD); ids given as a list ("id=20,21,22")
/// make one item each, moved on by dx, dy. `#` starts a comment. Pictures are named and looked
/// up through `pictureIndex` (-1: unknown). False with a one-line reason naming the line.
bool Parse(const std::string& text, int (*pictureIndex)(const std::string& name), OverlayFileSource& out,
           std::string& error);
}
