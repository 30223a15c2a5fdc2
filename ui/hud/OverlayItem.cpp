/*
 * Stores an overlay item's run-time text and format arguments in fixed buffers of its own, so
 * callers may free their strings afterwards.
 */
#include "ui/hud/OverlayItem.h"

#include <cstdio>

namespace
{
/// Copies at most capacity - 1 characters and ends the copy.
void CopyBounded(char* destination, uint32_t capacity, const char* text)
{
    // snprintf cuts a long text and still ends it; null becomes the empty text.
    std::snprintf(destination, capacity, "%s", text != nullptr ? text : "");
}
} // namespace

void OverlayArgument::SetNumber(int32_t value)
{
    m_number = value;
    m_isText = false;
    m_text[0] = '\0';
}

void OverlayArgument::SetText(const char* text)
{
    CopyBounded(m_text, kTextBytes, text);
    // Clearing the other form leaves no stale number behind.
    m_number = 0;
    m_isText = true;
}

TextFormatArg OverlayArgument::AsFormatArg() const
{
    // The pointer leads into this argument, which must outlive its use.
    if (m_isText)
        return TextFormatArg(static_cast<const char*>(m_text));
    return TextFormatArg(int(m_number));
}

void OverlayItem::SetText(const char* text)
{
    CopyBounded(m_text, kTextBytes, text);
}

void OverlayItem::SetArgumentNumbers(int32_t first, int32_t second, int32_t third, int32_t fourth)
{
    m_arguments[0].SetNumber(first);
    m_arguments[1].SetNumber(second);
    m_arguments[2].SetNumber(third);
    m_arguments[3].SetNumber(fourth);
}
