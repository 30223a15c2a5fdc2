#pragma once

#include "core/text/TextFormat.h"

#include <cstdint>

/// The kinds of overlay item a file holds.
enum EOverlayKind : int32_t
{
    EOverlayKind_Any = -1,           ///< for look-ups: any kind answers
    EOverlayKind_Sprite = 1,
    EOverlayKind_Text = 2,
    EOverlayKind_RotatedSprite = 3,
};

/// One format argument of a text item: a number or a text, held in the argument itself. A text is
/// copied (cut at kTextBytes - 1 characters), never kept as the caller's pointer.
class OverlayArgument
{
public:
    static constexpr uint32_t kTextBytes = 64;

    void SetNumber(int32_t value);
    /// Copies the text; null sets the empty text.
    void SetText(const char* text);
    bool IsText() const { return m_isText; }
    /// The number; 0 while the argument holds a text.
    int32_t GetNumber() const { return m_isText ? 0 : m_number; }
    /// The text; empty while the argument holds a number.
    const char* GetText() const { return m_isText ? m_text : ""; }
    /// The argument as the text renderer's printf-style conversions take it.
    TextFormatArg AsFormatArg() const;

private:
    int32_t m_number = 0;
    bool m_isText = false;
    char m_text[kTextBytes] = {};
};

/// One overlay item: a sprite, a text or a rotated sprite of an overlay file, read into typed fields
/// at load. Positions and sizes are fractions of the screen (y down); the pixel size is that of a
/// 1280 by 720 picture. The run-time text and format arguments live in the item's own storage:
/// nothing of them is read from the file.
struct OverlayItem
{
    static constexpr uint32_t kRecordBytes = 112;
    static constexpr uint32_t kArgumentCount = 4;
    /// Characters of the plain text, its terminating zero included.
    static constexpr uint32_t kTextBytes = 128;
    /// The drawn texture handle is this plus the texture index.
    static constexpr uint32_t kTextureBase = 0x3C0000u;

    // Common to every kind.
    float m_colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};   ///< red, green, blue, alpha (0..1)
    uint16_t m_texture = 0;                          ///< texture index (kinds 1 and 3)
    bool m_visible = false;
    int32_t m_kind = 0;                              ///< EOverlayKind
    int16_t m_group = 0;                             ///< 0..31; items of other groups are never drawn
    int16_t m_id = 0;

    // Kinds 1 and 3 (x, y also for kind 2).
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;                            ///< fraction of the screen after the load
    float m_height = 0.0f;
    float m_uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};        ///< left, top, right, bottom
    float m_pixelWidth = 0.0f;                       ///< in a 1280 by 720 picture
    float m_pixelHeight = 0.0f;
    uint8_t m_pivotX = 0;                            ///< pixels (kind 3)
    uint8_t m_pivotY = 0;
    float m_angle = 0.0f;                            ///< radians (kind 3); positive turns counter-clockwise

    // Kind 2.
    int32_t m_fontSlot = 0;                          ///< 0..3
    int32_t m_stringTable = -1;                      ///< the overlay text table's index, set at load
    float m_wrapWidth = 0.0f;                        ///< fraction of the screen; 0 or less: the full width
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_extraAdvance = 0.0f;                     ///< passed to the font unchanged
    int32_t m_align = 0;                             ///< 0 left, 1 right, 2 centred
    int32_t m_layoutFlags = 0;                       ///< passed to the font unchanged
    int32_t m_stringId = 0;                          ///< in the overlay text table; 0: the plain text

    /// The plain text (used when the string id is 0); copied, cut to kTextBytes - 1 characters.
    void SetText(const char* text);
    const char* GetText() const { return m_text; }
    /// Sets the four format arguments to numbers.
    void SetArgumentNumbers(int32_t first, int32_t second, int32_t third, int32_t fourth);
    OverlayArgument& Argument(uint32_t index) { return m_arguments[index % kArgumentCount]; }
    const OverlayArgument& Argument(uint32_t index) const { return m_arguments[index % kArgumentCount]; }

    uint32_t TextureHandle() const { return kTextureBase + m_texture; }
    bool IsSprite() const { return m_kind == EOverlayKind_Sprite || m_kind == EOverlayKind_RotatedSprite; }

private:
    char m_text[kTextBytes] = {};
    OverlayArgument m_arguments[kArgumentCount];
};
