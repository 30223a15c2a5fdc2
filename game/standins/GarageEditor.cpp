/*
 * Holds the installed garage editor, with a do-nothing one as fallback, so Get never returns null.
 */
#include "game/standins/GarageEditor.h"

namespace
{
GarageEditor s_leastEditor;
GarageEditor* s_editor = &s_leastEditor;
} // namespace

GarageEditor* GarageEditor::Get()
{
    return s_editor;
}

void GarageEditor::Install(GarageEditor* editor)
{
    s_editor = editor != nullptr ? editor : &s_leastEditor;
}
