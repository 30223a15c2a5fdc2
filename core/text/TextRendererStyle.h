#pragma once

/// How a text is drawn or measured: colour, font slot, string table, position box, scales and
/// layout. Every caller of the text renderer fills one; the defaults are those of a new style.
struct TextStyle
{
    /// Justification values.
    enum EJustify
    {
        EJustify_Left = 0,
        EJustify_Right = 1,
        EJustify_Centre = 2,
    };
    /// Layout flag bits.
    enum ELayoutFlag
    {
        ELayoutFlag_FixedCell = 1,    ///< every glyph centred in a cell of the fixed cell width
        ELayoutFlag_FixedDigits = 2,  ///< digits advance by the fixed digit advance
    };

    float m_red = 1.0f;
    float m_green = 1.0f;
    float m_blue = 1.0f;
    float m_alpha = 1.0f;
    int m_fontSlot = 0;
    int m_stringTable = 0;       ///< the StringTableManager index "%t" and the string-id operations read
    float m_x = 0.0f;            ///< pen origin, normalised screen units (or a world point)
    float m_y = 0.0f;
    float m_wrapWidth = -1.0f;   ///< normalised units; 0 or less is the whole width
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_extraAdvance = 0.0f; ///< pixels added after each character
    int m_justify = EJustify_Left;
    int m_layoutFlags = 0;
};

/// The size of a drawn or measured text, normalised screen units.
struct TextExtent
{
    float m_width = 0.0f;
    float m_height = 0.0f;
};
