#pragma once

#include "ui/MenuLayoutFormat.h"
#include "ui/MenuText.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/// One widget of a layout to write: its kind, common header and kind record (as this program lays
/// it out), and for a group its rows of children.
struct MenuWidgetSource
{
    uint8_t m_kind = EMenuWidgetKind_Picture;
    float m_rect[4] = {};                       ///< x, y, width, height
    float m_colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_scale = 1.0f;
    int16_t m_animations[3] = {-1, -1, -1};     ///< intro, loop, outro
    std::vector<uint8_t> m_record;
    std::vector<std::vector<MenuWidgetSource>> m_rows;
};

struct MenuScreenSource
{
    std::vector<uint8_t> m_record;              ///< kScreenRecordBytes
    std::vector<std::vector<MenuWidgetSource>> m_rows;
};

struct MenuLayoutSource
{
    uint8_t m_firstScreen = 0;
    uint16_t m_gated = 0;
    uint16_t m_designWidth = 640;
    uint16_t m_designHeight = 480;
    std::vector<AnimationRecord> m_animations;
    std::vector<MenuScreenSource> m_screens;
};

/// Writes menu layouts ("RMDL" entries) and menu files: records are padded with zeros or cut to the
/// sizes of the size table the layout carries, so that a reader sees what an older or newer tool
/// would have written.
namespace MenuLayoutWriter
{
/// The size table of this program's records.
MenuSizeTable CurrentSizes();
/// The layout entry's bytes with the size table given.
std::vector<uint8_t> Write(const MenuLayoutSource& source, const MenuSizeTable& sizes);

// Record builders (this program's layout of each record).
struct ScreenOptions
{
    std::string m_enterEvent = kMenuNoAction;
    std::string m_backEvent = kMenuNoAction;
    int32_t m_background = -1;
    int32_t m_defaultFocus = 0;
    uint8_t m_bytes80to88[9] = {0, 0, 0, 0, 0, 1, 1, 0, 0};
    int16_t m_gateValue = -1;
};
std::vector<uint8_t> ScreenRecord(const std::string& name, const ScreenOptions& options);
std::vector<uint8_t> PictureRecord(uint16_t picture);
std::vector<uint8_t> TextRecord(uint16_t textId, uint8_t style, float scaleX, float scaleY, int16_t marquee = 0,
                                uint16_t pace = 0, const std::string& formatQuery = kMenuNoAction,
                                const std::string& textQuery = kMenuNoAction);
std::vector<uint8_t> BarRecord(uint8_t direction, uint8_t cells, uint8_t gap, uint8_t backgroundAlpha,
                               const std::string& query, uint16_t picture);
std::vector<uint8_t> ListRecord(const float highlight[4], const std::string& name, uint8_t rows, uint8_t style);
std::vector<uint8_t> IconRecord(const float offColour[4], uint16_t on, uint16_t off, const std::string& query);
std::vector<uint8_t> ChoiceRecord(const std::vector<uint16_t>& textIds, uint8_t style, const std::string& query);

/// A group's link: type (0 focus, 1 open screen, 2 back, 0xFF none) and target.
struct GroupLink
{
    uint8_t m_type = 0xFF;
    int32_t m_target = -1;
};
struct GroupOptions
{
    bool m_pointerSelectable = true;
    std::array<GroupLink, 5> m_links{};                 ///< up, down, left, right, select
    std::array<std::string, 5> m_actions{kMenuNoAction, kMenuNoAction, kMenuNoAction, kMenuNoAction, kMenuNoAction};
    std::string m_stateQuery = kMenuNoAction;
    std::string m_pointerSelect = kMenuNoAction;
    std::string m_pointerCancel = kMenuNoAction;
    std::string m_extraFirst = kMenuNoAction;
    std::string m_extraSecond = kMenuNoAction;
    std::string m_focusEvent = kMenuNoAction;
    std::string m_focusedEvent = kMenuNoAction;
    uint32_t m_flags = 0;
};
std::vector<uint8_t> GroupRecord(const GroupOptions& options);

/// A whole menu file: a streamed archive whose entry 0 is an archive of the layout ("RMDL") and
/// its pictures ("MDXN", one solid colour page per picture, 0xAARRGGBB). False with a reason.
[[nodiscard]] bool WriteMenuFile(const std::vector<uint8_t>& layout, const std::vector<uint32_t>& pictures,
                                 std::vector<uint8_t>& out, std::string& error);
/// The pictures' "MDXN" model (the font banks' page model); false with a reason.
[[nodiscard]] bool WritePictures(const std::vector<uint32_t>& pictures, std::vector<uint8_t>& out, std::string& error);
}
