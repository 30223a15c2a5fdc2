/*
 * Translates between input names, input codes and display text ids by searching five constant
 * tables. Each search runs from the start of a table and returns a pointer into it, so a result
 * stays valid while the program runs and is not to be freed; no match gives null, or -1 where an
 * index is returned. Button codes and axis indexes overlap in value, so axes have their own table
 * and their own functions. The keyboard table's order matters as well, because its entry indexes
 * are handed out.
 */
#include "control/input/InputNameTables.h"

#include <strings.h>

namespace
{
// The codes are keyboard scan codes, where an extended key is its plain partner plus 128: RETURN
// is 28 and NUMPADENTER 156. The text id is 0 throughout because these keys take their names from
// the device. The order is not that of the codes and must stay in step with KeyDisplayNames. The
// bound is fixed, so removing a row without lowering kKeyboardNameCount leaves an entry with a
// null name at the end, which the name search would pass to strcasecmp.
constexpr InputNameEntry kKeyboardEntries[kKeyboardNameCount] = {
    {"ESCAPE", 1, 0},
    {"F1", 59, 0},
    {"F2", 60, 0},
    {"F3", 61, 0},
    {"F4", 62, 0},
    {"F5", 63, 0},
    {"F6", 64, 0},
    {"F7", 65, 0},
    {"F8", 66, 0},
    {"F9", 67, 0},
    {"F10", 68, 0},
    {"F11", 87, 0},
    {"F12", 88, 0},
    {"F13", 100, 0},
    {"F14", 101, 0},
    {"F15", 102, 0},
    {"0", 11, 0},
    {"1", 2, 0},
    {"2", 3, 0},
    {"3", 4, 0},
    {"4", 5, 0},
    {"5", 6, 0},
    {"6", 7, 0},
    {"7", 8, 0},
    {"8", 9, 0},
    {"9", 10, 0},
    {"A", 30, 0},
    {"B", 48, 0},
    {"C", 46, 0},
    {"D", 32, 0},
    {"E", 18, 0},
    {"F", 33, 0},
    {"G", 34, 0},
    {"H", 35, 0},
    {"I", 23, 0},
    {"J", 36, 0},
    {"K", 37, 0},
    {"L", 38, 0},
    {"M", 50, 0},
    {"N", 49, 0},
    {"O", 24, 0},
    {"P", 25, 0},
    {"Q", 16, 0},
    {"R", 19, 0},
    {"S", 31, 0},
    {"T", 20, 0},
    {"U", 22, 0},
    {"V", 47, 0},
    {"W", 17, 0},
    {"X", 45, 0},
    {"Y", 21, 0},
    {"Z", 44, 0},
    {"SYSRQ", 183, 0},
    {"SCROLLLOCK", 70, 0},
    {"PAUSE", 197, 0},
    {"MINUS", 12, 0},
    {"EQUALS", 13, 0},
    {"BACKSPACE", 14, 0},
    {"TAB", 15, 0},
    {"LBRACKET", 26, 0},
    {"RBRACKET", 27, 0},
    {"RETURN", 28, 0},
    {"CAPSLOCK", 58, 0},
    {"SEMICOLON", 39, 0},
    {"APOSTROPHE", 40, 0},
    {"GRAVE", 41, 0},
    {"LSHIFT", 42, 0},
    {"BACKSLASH", 43, 0},
    {"COMMA", 51, 0},
    {"PERIOD", 52, 0},
    {"SLASH", 53, 0},
    {"RSHIFT", 54, 0},
    {"LCONTROL", 29, 0},
    {"RCONTROL", 157, 0},
    {"LWIN", 219, 0},
    {"RWIN", 220, 0},
    {"LALT", 56, 0},
    {"RALT", 184, 0},
    {"SPACE", 57, 0},
    {"APPS", 221, 0},
    {"INSERT", 210, 0},
    {"DELETE", 211, 0},
    {"HOME", 199, 0},
    {"END", 207, 0},
    {"PGUP", 201, 0},
    {"PGDN", 209, 0},
    {"UP", 200, 0},
    {"DOWN", 208, 0},
    {"LEFT", 203, 0},
    {"RIGHT", 205, 0},
    {"NUMPAD0", 82, 0},
    {"NUMPAD1", 79, 0},
    {"NUMPAD2", 80, 0},
    {"NUMPAD3", 81, 0},
    {"NUMPAD4", 75, 0},
    {"NUMPAD5", 76, 0},
    {"NUMPAD6", 77, 0},
    {"NUMPAD7", 71, 0},
    {"NUMPAD8", 72, 0},
    {"NUMPAD9", 73, 0},
    {"NUMLOCK", 69, 0},
    {"NUMPADSLASH", 181, 0},
    {"NUMPADSTAR", 55, 0},
    {"NUMPADMINUS", 74, 0},
    {"NUMPADPLUS", 78, 0},
    {"NUMPADENTER", 156, 0},
    {"NUMPADPERIOD", 83, 0},
    {"NUMPADCOMMA", 179, 0},
    {"KANA", 112, 0},
    {"ABNT_C1", 115, 0},
    {"CONVERT", 121, 0},
    {"NOCONVERT", 123, 0},
    {"YEN", 125, 0},
    {"ABNT_C2", 126, 0},
    {"NUMPADEQUALS", 141, 0},
    {"PREVTRACK", 144, 0},
    {"AT", 145, 0},
    {"COLON", 146, 0},
    {"UNDERLINE", 147, 0},
    {"KANJI", 148, 0},
    {"STOP", 149, 0},
    {"AX", 150, 0},
    {"UNLABELED", 151, 0},
    {"NEXTTRACK", 153, 0},
    {"MUTE", 160, 0},
    {"CALCULATOR", 161, 0},
    {"PLAYPAUSE", 162, 0},
    {"MEDIASTOP", 164, 0},
    {"VOLUMEDOWN", 174, 0},
    {"VOLUMEUP", 176, 0},
    {"WEBHOME", 178, 0},
    {"POWER", 222, 0},
    {"SLEEP", 223, 0},
    {"WAKE", 227, 0},
    {"WEBSEARCH", 229, 0},
    {"WEBFAVORITES", 230, 0},
    {"WEBREFRESH", 231, 0},
    {"WEBSTOP", 232, 0},
    {"WEBFORWARD", 233, 0},
    {"WEBBACK", 234, 0},
    {"MYCOMPUTER", 235, 0},
    {"MAIL", 236, 0},
    {"MEDIASELECT", 237, 0},
};
// The code is 0x2000 plus the button's index and the text id 300 plus the same index: MOUSE_3 has
// index 2, so 0x2002 and 302.
constexpr InputNameEntry kMouseEntries[] = {
    {"MOUSE_1", 0x2000, 300},
    {"MOUSE_2", 0x2001, 301},
    {"MOUSE_3", 0x2002, 302},
    {"MOUSE_4", 0x2003, 303},
    {"MOUSE_5", 0x2004, 304},
    {"MOUSE_6", 0x2005, 305},
    {"MOUSE_7", 0x2006, 306},
    {"MOUSE_8", 0x2007, 307},
};
// Rows are not in code order, which a linear search does not mind. The text id is 500 plus the
// code's offset from 0x4000: XI_A is 0x400A, offset 10, so 510.
constexpr InputNameEntry kPadEntries[] = {
    {"XI_A", 0x400A, 510},
    {"XI_B", 0x400B, 511},
    {"XI_X", 0x400C, 512},
    {"XI_Y", 0x400D, 513},
    {"XI_START", 0x4004, 504},
    {"XI_BACK", 0x4005, 505},
    {"XI_LEFT_SHOULDER", 0x4008, 508},
    {"XI_RIGHT_SHOULDER", 0x4009, 509},
    {"XI_LEFT_THUMB", 0x4006, 506},
    {"XI_RIGHT_THUMB", 0x4007, 507},
    {"XI_DPAD_UP", 0x4000, 500},
    {"XI_DPAD_DOWN", 0x4001, 501},
    {"XI_DPAD_LEFT", 0x4002, 502},
    {"XI_DPAD_RIGHT", 0x4003, 503},
    {"XI_LEFT_TRIGGER", 0x400E, 514},
    {"XI_RIGHT_TRIGGER", 0x400F, 515},
};
// Two runs with separate text ranges: the 32 buttons from 0x1000 use 416 to 447, and the hat
// directions from 0x1020 use 400 to 415. Each hat takes four codes in the order up, down, left,
// right, so DI_POV3_LEFT is offset 2 * 4 + 2 = 10, giving 0x102A and text 410.
constexpr InputNameEntry kJoystickEntries[] = {
    {"DI_01", 0x1000, 416},
    {"DI_02", 0x1001, 417},
    {"DI_03", 0x1002, 418},
    {"DI_04", 0x1003, 419},
    {"DI_05", 0x1004, 420},
    {"DI_06", 0x1005, 421},
    {"DI_07", 0x1006, 422},
    {"DI_08", 0x1007, 423},
    {"DI_09", 0x1008, 424},
    {"DI_10", 0x1009, 425},
    {"DI_11", 0x100A, 426},
    {"DI_12", 0x100B, 427},
    {"DI_13", 0x100C, 428},
    {"DI_14", 0x100D, 429},
    {"DI_15", 0x100E, 430},
    {"DI_16", 0x100F, 431},
    {"DI_17", 0x1010, 432},
    {"DI_18", 0x1011, 433},
    {"DI_19", 0x1012, 434},
    {"DI_20", 0x1013, 435},
    {"DI_21", 0x1014, 436},
    {"DI_22", 0x1015, 437},
    {"DI_23", 0x1016, 438},
    {"DI_24", 0x1017, 439},
    {"DI_25", 0x1018, 440},
    {"DI_26", 0x1019, 441},
    {"DI_27", 0x101A, 442},
    {"DI_28", 0x101B, 443},
    {"DI_29", 0x101C, 444},
    {"DI_30", 0x101D, 445},
    {"DI_31", 0x101E, 446},
    {"DI_32", 0x101F, 447},
    {"DI_POV1_UP", 0x1020, 400},
    {"DI_POV1_DOWN", 0x1021, 401},
    {"DI_POV1_LEFT", 0x1022, 402},
    {"DI_POV1_RIGHT", 0x1023, 403},
    {"DI_POV2_UP", 0x1024, 404},
    {"DI_POV2_DOWN", 0x1025, 405},
    {"DI_POV2_LEFT", 0x1026, 406},
    {"DI_POV2_RIGHT", 0x1027, 407},
    {"DI_POV3_UP", 0x1028, 408},
    {"DI_POV3_DOWN", 0x1029, 409},
    {"DI_POV3_LEFT", 0x102A, 410},
    {"DI_POV3_RIGHT", 0x102B, 411},
    {"DI_POV4_UP", 0x102C, 412},
    {"DI_POV4_DOWN", 0x102D, 413},
    {"DI_POV4_LEFT", 0x102E, 414},
    {"DI_POV4_RIGHT", 0x102F, 415},
};
// Here m_code is an axis index from 0 to 14, matching the limit of 15 that IsValidBindingRecord
// puts on a stored axis. The same numbers mean keys elsewhere: 1 is DI_Y here but ESCAPE among the
// keys.
constexpr InputNameEntry kAxisEntries[] = {
    {"MOUSE_X", 8, 308},
    {"MOUSE_Y", 9, 309},
    {"MOUSE_Z", 10, 310},
    {"XI_LEFT_HORZ", 11, 250},
    {"XI_RIGHT_HORZ", 12, 251},
    {"XI_LEFT_VERT", 13, 252},
    {"XI_RIGHT_VERT", 14, 253},
    {"DI_X", 0, 254},
    {"DI_Y", 1, 255},
    {"DI_Z", 2, 256},
    {"DI_RX", 3, 257},
    {"DI_RY", 4, 258},
    {"DI_RZ", 5, 259},
    {"DI_SLIDER1", 6, 260},
    {"DI_SLIDER2", 7, 261},
};

// Taking the array by reference lets the compiler supply its length. The name must not be null, as
// strcasecmp reads it at once; the public functions check that first.
template <size_t Count>
const InputNameEntry* FindByName(const InputNameEntry (&entries)[Count], const char* name)
{
    for (const InputNameEntry& entry : entries)
        if (strcasecmp(entry.m_name, name) == 0)
            return &entry;
    return nullptr;
}

// Codes are unique within each table, so the first match is the only one.
template <size_t Count>
const InputNameEntry* FindByCode(const InputNameEntry (&entries)[Count], uint32_t code)
{
    for (const InputNameEntry& entry : entries)
        if (entry.m_code == code)
            return &entry;
    return nullptr;
}
}  // namespace

std::span<const InputNameEntry> KeyboardNameEntries()
{
    // The span views the constant table itself and copies nothing.
    return kKeyboardEntries;
}

const InputNameEntry* FindButtonName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // All four searches run before the loop starts, because the braced list is built first. Its
    // order would decide a name found in two tables, though at present no name is.
    for (const InputNameEntry* found :
         {FindByName(kKeyboardEntries, name), FindByName(kMouseEntries, name), FindByName(kPadEntries, name),
          FindByName(kJoystickEntries, name)})
        if (found != nullptr)
            return found;
    return nullptr;
}

const InputNameEntry* FindAxisName(const char* name)
{
    // Kept apart from the button search because an entry does not say which sort it is: MOUSE_X
    // carries 8, which is also the code of the key "7".
    return name != nullptr ? FindByName(kAxisEntries, name) : nullptr;
}

int FindKeyboardEntryIndex(uint32_t scanCode)
{
    const InputNameEntry* const found = FindByCode(kKeyboardEntries, scanCode);
    // The distance from the table's start is the index: scan code 59 finds F1 in the second row
    // and gives 1. Failure has to be -1, since 0 is the index of ESCAPE.
    return found != nullptr ? int(found - kKeyboardEntries) : -1;
}

const InputNameEntry* FindNonKeyboardButton(uint32_t code)
{
    // The three tables use separate code ranges, from 0x2000, 0x4000 and 0x1000, so at most one
    // search succeeds. A keyboard code matches none and gives null.
    for (const InputNameEntry* found :
         {FindByCode(kMouseEntries, code), FindByCode(kPadEntries, code), FindByCode(kJoystickEntries, code)})
        if (found != nullptr)
            return found;
    return nullptr;
}

const InputNameEntry* FindAxisEntry(uint32_t axis)
{
    // An index of 15 or more has no entry and gives null.
    return FindByCode(kAxisEntries, axis);
}
