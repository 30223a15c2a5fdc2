/*
 * Turns fixed tables into the demo's input data, held as bytes: a binding text for a device kind
 * and domain, the definition text for the key-mapping pages, and the table of display texts for a
 * language. BuildBindingFile picks its action lines out of kBindingLines. BuildUiDefinitions and
 * BuildControlsTable both walk kUiSections from the same first id and count up once per action;
 * that shared walk is all that ties an action to its text. The tables are constant, so the
 * builders can be called in any order, but the definitions and the controls tables must come from
 * the same state of kUiSections.
 */
#include "tools/content/DemoInputData.h"

#include "tools/content/StringTableWriter.h"

#include <initializer_list>

namespace
{
/// One action line of a binding file: the action, "BUTTON" or "AXIS", and up to two bindings.
struct DemoBindingLine
{
    // Written without quotes into a line whose fields are parted by blanks, so the name itself
    // must hold none. The key-mapping sections further down spell the same actions by the same
    // names.
    const char* m_action;
    // In these tables a BUTTON line has one binding and an AXIS line has two, one for each
    // direction of the axis.
    const char* m_kind;
    // For an axis this is the first of the two directions. Character_Walk_BackForward shows the
    // order: the keyboard lists S (back) before W (forward), and the joystick lists +STICK_DI_Y
    // first because its Y axis is negative upwards, as its map bindings show.
    const char* m_first;
    // Stays null when a line gives three values, and BuildBindingFile then writes one binding.
    const char* m_second = nullptr;
};

using DemoBindingLines = std::initializer_list<DemoBindingLine>;

// ---- Keyboard and mouse --------------------------------------------------------------------------

const DemoBindingLines kKeyboardFrontend = {
    {"Menu_Up", "BUTTON", "BUTTON_UP"},
    {"Menu_Down", "BUTTON", "BUTTON_DOWN"},
    {"Menu_Left", "BUTTON", "BUTTON_LEFT"},
    {"Menu_Right", "BUTTON", "BUTTON_RIGHT"},
    {"Menu_Select", "BUTTON", "BUTTON_RETURN"},
    {"Menu_Cancel", "BUTTON", "BUTTON_ESCAPE"},
    {"Menu_Alt_Cancel", "BUTTON", "BUTTON_BACKSPACE"},
    {"Menu_Start", "BUTTON", "BUTTON_SPACE"},
    {"Menu_ExtraFirst", "BUTTON", "BUTTON_TAB"},
    {"Menu_ExtraSecond", "BUTTON", "BUTTON_DELETE"},
    {"Launch_Map", "BUTTON", "BUTTON_M"},
    {"Alt_Pause", "BUTTON", "BUTTON_P"},
    {"Pause_MapOrientation", "BUTTON", "BUTTON_O"},
    {"Pause_MapZoomIn", "BUTTON", "BUTTON_PGUP"},
    {"Pause_MapZoomOut", "BUTTON", "BUTTON_PGDN"},
    {"Pause_MapMoveLeft", "BUTTON", "BUTTON_LEFT"},
    {"Pause_MapMoveRight", "BUTTON", "BUTTON_RIGHT"},
    {"Pause_MapMoveUp", "BUTTON", "BUTTON_UP"},
    {"Pause_MapMoveDown", "BUTTON", "BUTTON_DOWN"},
    {"Pause_MapRotateCW", "BUTTON", "BUTTON_E"},
    {"Pause_MapRotateCCW", "BUTTON", "BUTTON_Q"},
    {"Pause_MapNextItem", "BUTTON", "BUTTON_N"},
    {"Pause_MapPrevItem", "BUTTON", "BUTTON_B"},
    {"Pause_MapShowLastItem", "BUTTON", "BUTTON_L"},
    {"Pause_MapDescribeInterest", "BUTTON", "BUTTON_I"},
    {"Pause_MapMarker", "BUTTON", "BUTTON_RETURN"},
    {"Pause_Character_Teleport", "BUTTON", "BUTTON_T"},
    {"Pause_MapZoomIn_Alt", "BUTTON", "BUTTON_NUMPADPLUS"},
    {"Pause_MapZoomOut_Alt", "BUTTON", "BUTTON_NUMPADMINUS"},
    {"Pause_MapMoveLeft_Alt", "BUTTON", "BUTTON_A"},
    {"Pause_MapMoveRight_Alt", "BUTTON", "BUTTON_D"},
    {"Pause_MapMoveUp_Alt", "BUTTON", "BUTTON_W"},
    {"Pause_MapMoveDown_Alt", "BUTTON", "BUTTON_S"},
    {"Pause_MapMarker_Alt", "BUTTON", "BUTTON_MOUSE_1"},
    {"Pause_MapNextItem_Alt", "BUTTON", "BUTTON_PERIOD"},
    {"Pause_MapPrevItem_Alt", "BUTTON", "BUTTON_COMMA"},
    {"Pause_MapRotateCW_Alt", "BUTTON", "BUTTON_RBRACKET"},
    {"Pause_MapRotateCCW_Alt", "BUTTON", "BUTTON_LBRACKET"},
    {"Pause_MapHelp", "BUTTON", "BUTTON_F1"},
    {"Movie_Skip", "BUTTON", "BUTTON_SPACE"},
    {"CutScene_Skip", "BUTTON", "BUTTON_RETURN"},
    {"Jukebox_NextTrack", "BUTTON", "BUTTON_EQUALS"},
    {"Jukebox_PrevTrack", "BUTTON", "BUTTON_MINUS"},
};

// The arrows drive (left and right the digital steer pair; the analogue steer stays the pad's);
// W, A, S and D walk and turn on foot, the mouse looks. The action button shares no key with the
// menus' select: play's actions are reset when the pause menu closes, and a key held then reads
// active at once.
const DemoBindingLines kKeyboardSimulation = {
    {"ActionButton", "BUTTON", "BUTTON_E"},
    {"SkipButton", "BUTTON", "BUTTON_BACKSPACE"},
    {"Vehicle_Digital_Steer_Left", "BUTTON", "BUTTON_LEFT"},
    {"Vehicle_Digital_Steer_Right", "BUTTON", "BUTTON_RIGHT"},
    {"Vehicle_Accelerate", "BUTTON", "BUTTON_UP"},
    {"Vehicle_Reverse", "BUTTON", "BUTTON_DOWN"},
    {"Vehicle_HandBrake", "BUTTON", "BUTTON_SPACE"},
    {"Vehicle_Horn", "BUTTON", "BUTTON_H"},
    {"Vehicle_Nitro", "BUTTON", "BUTTON_LSHIFT"},
    {"Vehicle_Action1", "BUTTON", "BUTTON_E"},
    {"Vehicle_Digital_Lean_Forward", "BUTTON", "BUTTON_W"},
    {"Vehicle_Digital_Lean_Back", "BUTTON", "BUTTON_S"},
    {"Vehicle_Tank_RotateTurret", "AXIS", "-STICK_MOUSE_X", "+STICK_MOUSE_X"},
    {"Vehicle_Tank_LiftGun", "AXIS", "-STICK_MOUSE_Y", "+STICK_MOUSE_Y"},
    {"Vehicle_Tank_Fire", "BUTTON", "BUTTON_MOUSE_1"},
    {"Vehicle_GetOut", "BUTTON", "BUTTON_F"},
    {"Vehicle_Shoot", "BUTTON", "BUTTON_LCONTROL"},
    {"Vehicle_Holster", "BUTTON", "BUTTON_TAB"},
    {"Vehicle_LockOn", "BUTTON", "BUTTON_MOUSE_2"},
    {"Vehicle_Reload", "BUTTON", "BUTTON_R"},
    {"Vehicle_SwapWeapon", "BUTTON", "BUTTON_PERIOD"},
    {"Vehicle_SwapPrevWeapon", "BUTTON", "BUTTON_COMMA"},
    {"Character_Walk_BackForward", "AXIS", "BUTTON_S", "BUTTON_W"},
    {"Character_Turn_LeftRight", "AXIS", "BUTTON_A", "BUTTON_D"},
    {"Character_Look_LeftRight", "AXIS", "-STICK_MOUSE_X", "+STICK_MOUSE_X"},
    {"Character_Look_UpDown", "AXIS", "-STICK_MOUSE_Y", "+STICK_MOUSE_Y"},
    {"Character_LockOn", "BUTTON", "BUTTON_MOUSE_2"},
    {"Character_Crouch", "BUTTON", "BUTTON_LCONTROL"},
    {"Character_SwapWeapon", "BUTTON", "BUTTON_PERIOD"},
    {"Character_SwapPrevWeapon", "BUTTON", "BUTTON_COMMA"},
    {"Character_Reload", "BUTTON", "BUTTON_R"},
    {"Character_FreeAim", "BUTTON", "BUTTON_MOUSE_3"},
    {"Character_ForceHolster", "BUTTON", "BUTTON_X"},
    {"Character_CentreCamera", "BUTTON", "BUTTON_Z"},
    {"Character_AimUpDown", "AXIS", "-STICK_MOUSE_Y", "+STICK_MOUSE_Y"},
    {"Character_GetIntoAVehicle", "BUTTON", "BUTTON_F"},
    {"Character_Shoot", "BUTTON", "BUTTON_MOUSE_1"},
    {"RestartMission", "BUTTON", "BUTTON_F9"},
};

// The mouse's two horizontal halves serve as buttons here, one for each side. Looking ahead is
// bound to the word "NULL", which is a text like the other bindings and not a null pointer: the
// file gets "ACTION Camera_LookForward BUTTON NULL END". Keys may return in another domain's
// table; B and Q, for instance, also work the pause map.
const DemoBindingLines kKeyboardVisuals = {
    {"Camera_Change", "BUTTON", "BUTTON_C"},
    {"Camera_Thrill_Pressure", "BUTTON", "BUTTON_G"},
    {"Camera_Thrill_Toggle", "BUTTON", "BUTTON_V"},
    {"Camera_Thrill_Switch", "BUTTON", "BUTTON_B"},
    {"Camera_LookLeft", "BUTTON", "-STICK_MOUSE_X"},
    {"Camera_LookRight", "BUTTON", "+STICK_MOUSE_X"},
    {"Camera_LookForward", "BUTTON", "NULL"},
    {"Camera_LookBack", "BUTTON", "BUTTON_Q"},
};

// ---- Pad (XInput) --------------------------------------------------------------------------------

const DemoBindingLines kPadFrontend = {
    {"Menu_Up", "BUTTON", "BUTTON_XI_DPAD_UP"},
    {"Menu_Down", "BUTTON", "BUTTON_XI_DPAD_DOWN"},
    {"Menu_Left", "BUTTON", "BUTTON_XI_DPAD_LEFT"},
    {"Menu_Right", "BUTTON", "BUTTON_XI_DPAD_RIGHT"},
    {"Menu_Select", "BUTTON", "BUTTON_XI_A"},
    {"Menu_Cancel", "BUTTON", "BUTTON_XI_B"},
    {"Menu_Alt_Cancel", "BUTTON", "BUTTON_XI_BACK"},
    {"Menu_Start", "BUTTON", "BUTTON_XI_START"},
    {"Menu_ExtraFirst", "BUTTON", "BUTTON_XI_X"},
    {"Menu_ExtraSecond", "BUTTON", "BUTTON_XI_Y"},
    {"Launch_Map", "BUTTON", "BUTTON_XI_BACK"},
    {"Alt_Pause", "BUTTON", "BUTTON_XI_START"},
    {"Pause_MapOrientation", "BUTTON", "BUTTON_XI_Y"},
    {"Pause_MapZoomIn", "BUTTON", "BUTTON_XI_RIGHT_TRIGGER"},
    {"Pause_MapZoomOut", "BUTTON", "BUTTON_XI_LEFT_TRIGGER"},
    {"Pause_MapMoveLeft", "BUTTON", "-STICK_XI_LEFT_HORZ"},
    {"Pause_MapMoveRight", "BUTTON", "+STICK_XI_LEFT_HORZ"},
    {"Pause_MapMoveUp", "BUTTON", "+STICK_XI_LEFT_VERT"},
    {"Pause_MapMoveDown", "BUTTON", "-STICK_XI_LEFT_VERT"},
    {"Pause_MapRotateCW", "BUTTON", "BUTTON_XI_RIGHT_SHOULDER"},
    {"Pause_MapRotateCCW", "BUTTON", "BUTTON_XI_LEFT_SHOULDER"},
    {"Pause_MapNextItem", "BUTTON", "BUTTON_XI_DPAD_RIGHT"},
    {"Pause_MapPrevItem", "BUTTON", "BUTTON_XI_DPAD_LEFT"},
    {"Pause_MapMarker", "BUTTON", "BUTTON_XI_A"},
    {"Pause_Character_Teleport", "BUTTON", "BUTTON_XI_X"},
    {"Movie_Skip", "BUTTON", "BUTTON_XI_A"},
    {"CutScene_Skip", "BUTTON", "BUTTON_XI_A"},
    {"Jukebox_NextTrack", "BUTTON", "BUTTON_XI_RIGHT_SHOULDER"},
    {"Jukebox_PrevTrack", "BUTTON", "BUTTON_XI_LEFT_SHOULDER"},
};

// The left stick steers (its negative then its positive half: the whole axis), the right trigger
// accelerates and the left one reverses.
const DemoBindingLines kPadSimulation = {
    {"ActionButton", "BUTTON", "BUTTON_XI_RIGHT_SHOULDER"},
    {"SkipButton", "BUTTON", "BUTTON_XI_BACK"},
    {"Vehicle_Steer", "AXIS", "-STICK_XI_LEFT_HORZ", "+STICK_XI_LEFT_HORZ"},
    {"Vehicle_Digital_Steer_Left", "BUTTON", "BUTTON_XI_DPAD_LEFT"},
    {"Vehicle_Digital_Steer_Right", "BUTTON", "BUTTON_XI_DPAD_RIGHT"},
    {"Vehicle_Accelerate", "BUTTON", "BUTTON_XI_RIGHT_TRIGGER"},
    {"Vehicle_Reverse", "BUTTON", "BUTTON_XI_LEFT_TRIGGER"},
    {"Vehicle_HandBrake", "BUTTON", "BUTTON_XI_X"},
    {"Vehicle_Horn", "BUTTON", "BUTTON_XI_LEFT_THUMB"},
    {"Vehicle_Nitro", "BUTTON", "BUTTON_XI_A"},
    {"Vehicle_Action1", "BUTTON", "BUTTON_XI_RIGHT_THUMB"},
    {"Vehicle_LeanFB", "AXIS", "-STICK_XI_LEFT_VERT", "+STICK_XI_LEFT_VERT"},
    {"Vehicle_Tank_RotateTurret", "AXIS", "-STICK_XI_RIGHT_HORZ", "+STICK_XI_RIGHT_HORZ"},
    {"Vehicle_Tank_LiftGun", "AXIS", "-STICK_XI_RIGHT_VERT", "+STICK_XI_RIGHT_VERT"},
    {"Vehicle_Tank_Fire", "BUTTON", "BUTTON_XI_B"},
    {"Vehicle_GetOut", "BUTTON", "BUTTON_XI_Y"},
    {"Vehicle_Shoot", "BUTTON", "BUTTON_XI_B"},
    {"Vehicle_LockOn", "BUTTON", "BUTTON_XI_LEFT_SHOULDER"},
    {"Vehicle_SwapWeapon", "BUTTON", "BUTTON_XI_DPAD_UP"},
    {"Vehicle_SwapPrevWeapon", "BUTTON", "BUTTON_XI_DPAD_DOWN"},
    {"Character_Walk_BackForward", "AXIS", "-STICK_XI_LEFT_VERT", "+STICK_XI_LEFT_VERT"},
    {"Character_Turn_LeftRight", "AXIS", "-STICK_XI_LEFT_HORZ", "+STICK_XI_LEFT_HORZ"},
    {"Character_Look_LeftRight", "AXIS", "-STICK_XI_RIGHT_HORZ", "+STICK_XI_RIGHT_HORZ"},
    {"Character_Look_UpDown", "AXIS", "-STICK_XI_RIGHT_VERT", "+STICK_XI_RIGHT_VERT"},
    {"Character_LockOn", "BUTTON", "BUTTON_XI_LEFT_TRIGGER"},
    {"Character_Crouch", "BUTTON", "BUTTON_XI_LEFT_THUMB"},
    {"Character_SwapWeapon", "BUTTON", "BUTTON_XI_DPAD_UP"},
    {"Character_SwapPrevWeapon", "BUTTON", "BUTTON_XI_DPAD_DOWN"},
    {"Character_Reload", "BUTTON", "BUTTON_XI_X"},
    {"Character_CentreCamera", "BUTTON", "BUTTON_XI_RIGHT_THUMB"},
    {"Character_AimUpDown", "AXIS", "-STICK_XI_RIGHT_VERT", "+STICK_XI_RIGHT_VERT"},
    {"Character_GetIntoAVehicle", "BUTTON", "BUTTON_XI_Y"},
    {"Character_Shoot", "BUTTON", "BUTTON_XI_RIGHT_TRIGGER"},
};

// The right stick is split into four signed halves, one for each look direction.
// Camera_Thrill_Switch has no line for the pad, although the key-mapping pages list it. The right
// shoulder and the right stick's click also serve in kPadSimulation, so rebinding them here does
// not free them there.
const DemoBindingLines kPadVisuals = {
    {"Camera_Change", "BUTTON", "BUTTON_XI_BACK"},
    {"Camera_Thrill_Pressure", "BUTTON", "BUTTON_XI_RIGHT_SHOULDER"},
    {"Camera_Thrill_Toggle", "BUTTON", "BUTTON_XI_RIGHT_THUMB"},
    {"Camera_LookLeft", "BUTTON", "-STICK_XI_RIGHT_HORZ"},
    {"Camera_LookRight", "BUTTON", "+STICK_XI_RIGHT_HORZ"},
    {"Camera_LookForward", "BUTTON", "+STICK_XI_RIGHT_VERT"},
    {"Camera_LookBack", "BUTTON", "-STICK_XI_RIGHT_VERT"},
};

// ---- Joystick (DirectInput) ----------------------------------------------------------------------

const DemoBindingLines kJoystickFrontend = {
    {"Menu_Up", "BUTTON", "BUTTON_DI_POV1_UP"},
    {"Menu_Down", "BUTTON", "BUTTON_DI_POV1_DOWN"},
    {"Menu_Left", "BUTTON", "BUTTON_DI_POV1_LEFT"},
    {"Menu_Right", "BUTTON", "BUTTON_DI_POV1_RIGHT"},
    {"Menu_Select", "BUTTON", "BUTTON_DI_02"},
    {"Menu_Cancel", "BUTTON", "BUTTON_DI_03"},
    {"Menu_Alt_Cancel", "BUTTON", "BUTTON_DI_09"},
    {"Menu_Start", "BUTTON", "BUTTON_DI_10"},
    {"Menu_ExtraFirst", "BUTTON", "BUTTON_DI_01"},
    {"Menu_ExtraSecond", "BUTTON", "BUTTON_DI_04"},
    {"Launch_Map", "BUTTON", "BUTTON_DI_09"},
    {"Alt_Pause", "BUTTON", "BUTTON_DI_10"},
    {"Pause_MapZoomIn", "BUTTON", "BUTTON_DI_08"},
    {"Pause_MapZoomOut", "BUTTON", "BUTTON_DI_07"},
    {"Pause_MapMoveLeft", "BUTTON", "-STICK_DI_X"},
    {"Pause_MapMoveRight", "BUTTON", "+STICK_DI_X"},
    {"Pause_MapMoveUp", "BUTTON", "-STICK_DI_Y"},
    {"Pause_MapMoveDown", "BUTTON", "+STICK_DI_Y"},
    {"Pause_MapMarker", "BUTTON", "BUTTON_DI_02"},
    {"Movie_Skip", "BUTTON", "BUTTON_DI_02"},
    {"CutScene_Skip", "BUTTON", "BUTTON_DI_02"},
};

// The stick's X axis steers; buttons 8 and 7, the triggers of a common pad layout, accelerate and
// reverse.
const DemoBindingLines kJoystickSimulation = {
    {"ActionButton", "BUTTON", "BUTTON_DI_06"},
    {"SkipButton", "BUTTON", "BUTTON_DI_09"},
    {"Vehicle_Steer", "AXIS", "-STICK_DI_X", "+STICK_DI_X"},
    {"Vehicle_Digital_Steer_Left", "BUTTON", "BUTTON_DI_POV1_LEFT"},
    {"Vehicle_Digital_Steer_Right", "BUTTON", "BUTTON_DI_POV1_RIGHT"},
    {"Vehicle_Accelerate", "BUTTON", "BUTTON_DI_08"},
    {"Vehicle_Reverse", "BUTTON", "BUTTON_DI_07"},
    {"Vehicle_HandBrake", "BUTTON", "BUTTON_DI_01"},
    {"Vehicle_Horn", "BUTTON", "BUTTON_DI_11"},
    {"Vehicle_Nitro", "BUTTON", "BUTTON_DI_02"},
    {"Vehicle_LeanFB", "AXIS", "-STICK_DI_Y", "+STICK_DI_Y"},
    {"Vehicle_Tank_RotateTurret", "AXIS", "-STICK_DI_Z", "+STICK_DI_Z"},
    {"Vehicle_Tank_LiftGun", "AXIS", "-STICK_DI_RZ", "+STICK_DI_RZ"},
    {"Vehicle_Tank_Fire", "BUTTON", "BUTTON_DI_03"},
    {"Vehicle_GetOut", "BUTTON", "BUTTON_DI_04"},
    {"Vehicle_Shoot", "BUTTON", "BUTTON_DI_03"},
    {"Character_Walk_BackForward", "AXIS", "+STICK_DI_Y", "-STICK_DI_Y"},
    {"Character_Turn_LeftRight", "AXIS", "-STICK_DI_X", "+STICK_DI_X"},
    {"Character_Look_LeftRight", "AXIS", "-STICK_DI_Z", "+STICK_DI_Z"},
    {"Character_Look_UpDown", "AXIS", "-STICK_DI_RZ", "+STICK_DI_RZ"},
    {"Character_LockOn", "BUTTON", "BUTTON_DI_07"},
    {"Character_Crouch", "BUTTON", "BUTTON_DI_11"},
    {"Character_Reload", "BUTTON", "BUTTON_DI_01"},
    {"Character_GetIntoAVehicle", "BUTTON", "BUTTON_DI_04"},
    {"Character_Shoot", "BUTTON", "BUTTON_DI_08"},
};

// The shortest of the camera tables: the joystick has no lines for looking ahead or for the thrill
// camera's toggle and switch. Looking sideways uses the Z axis, the same one that
// kJoystickSimulation uses for looking on foot and for the tank's turret.
const DemoBindingLines kJoystickVisuals = {
    {"Camera_Change", "BUTTON", "BUTTON_DI_09"},
    {"Camera_Thrill_Pressure", "BUTTON", "BUTTON_DI_06"},
    {"Camera_LookLeft", "BUTTON", "-STICK_DI_Z"},
    {"Camera_LookRight", "BUTTON", "+STICK_DI_Z"},
    {"Camera_LookBack", "BUTTON", "BUTTON_DI_05"},
};

// Rows are device kinds and columns are domains. The rows run keyboard, joystick, pad, which is
// not the order in which the tables stand above, and kDeviceTitles must follow the rows. If
// kDeviceKinds or kDomains grew without new entries here, the added places would hold null
// pointers, and BuildBindingFile follows them without a check.
const DemoBindingLines* const kBindingLines[DemoInputData::kDeviceKinds][DemoInputData::kDomains] = {
    {&kKeyboardFrontend, &kKeyboardSimulation, &kKeyboardVisuals},
    {&kJoystickFrontend, &kJoystickSimulation, &kJoystickVisuals},
    {&kPadFrontend, &kPadSimulation, &kPadVisuals},
};

// One title for each row of kBindingLines, used in the comment at the head of a binding file. A
// wrong order would label the file wrongly without changing its bindings.
const char* const kDeviceTitles[DemoInputData::kDeviceKinds] = {"keyboard and mouse", "joystick", "pad"};
// One title for each column of kBindingLines. The middle one covers both the Vehicle and the
// Character actions, which share a domain here but are separate sections on the key-mapping pages.
const char* const kDomainTitles[DemoInputData::kDomains] = {"menus and pause map", "driving and on foot", "camera"};

// ---- Key-mapping pages and the controls table ----------------------------------------------------

/// Display ids of the key-mapping pages' actions start here in the controls table.
constexpr uint32_t kFirstActionTextId = 1000;

/// One action the key-mapping pages list, with its display text in each language.
struct DemoUiAction
{
    // Written between quotes as the ACTION_STRING. It is plain text with no link to the binding
    // tables, so a name changed there has to be changed here as well.
    const char* m_action;
    // English, French and German, in the order of the language number that BuildControlsTable
    // takes. Its bound of 3 is the length of this array, so a fourth language means changing both
    // and giving all the actions a fourth text.
    const char16_t* m_texts[3];
};

// A group of actions that becomes one SECTION block. The group plays no part in the numbering: ids
// run on from one section into the next.
struct DemoUiSection
{
    // Follows the word SECTION without quotes, so it must be a single word.
    const char* m_name;
    // An initializer_list only points at its array. The arrays live as long as kUiSections because
    // the sections are filled in place as aggregates; a constructor taking the list would leave it
    // pointing at an array that is already gone.
    std::initializer_list<DemoUiAction> m_actions;
};

// The order here is the numbering. Frontend's 43 actions take ids 1000 to 1042, Vehicle's 22 take
// 1043 to 1064, Visual's 8 take 1065 to 1072 and Character's 18 take 1073 to 1090. An action put
// in or moved shifts the ids after it, so the definitions and the controls table of every language
// have to be built again together.
const DemoUiSection kUiSections[] = {
    {"Frontend",
     {{"Menu_Up", {u"Menu up", u"Menu haut", u"Men\u00FC hoch"}},
      {"Menu_Down", {u"Menu down", u"Menu bas", u"Men\u00FC runter"}},
      {"Menu_Left", {u"Menu left", u"Menu gauche", u"Men\u00FC links"}},
      {"Menu_Right", {u"Menu right", u"Menu droite", u"Men\u00FC rechts"}},
      {"Menu_Select", {u"Select", u"Valider", u"Ausw\u00E4hlen"}},
      {"Menu_Cancel", {u"Back", u"Retour", u"Zur\u00FCck"}},
      {"Menu_Alt_Cancel", {u"Back (second key)", u"Retour (seconde touche)", u"Zur\u00FCck (zweite Taste)"}},
      {"Menu_Start", {u"Start", u"D\u00E9marrer", u"Start"}},
      {"Menu_ExtraFirst", {u"Menu extra 1", u"Menu suppl\u00E9mentaire 1", u"Men\u00FC Extra 1"}},
      {"Menu_ExtraSecond", {u"Menu extra 2", u"Menu suppl\u00E9mentaire 2", u"Men\u00FC Extra 2"}},
      {"Launch_Map", {u"Map", u"Carte", u"Karte"}},
      {"Alt_Pause", {u"Pause", u"Pause", u"Pause"}},
      {"Pause_MapOrientation", {u"Map: turn with the player", u"Carte : suivre le joueur",
                                u"Karte: mit dem Spieler drehen"}},
      {"Pause_MapZoomIn", {u"Map: zoom in", u"Carte : zoom avant", u"Karte: vergr\u00F6\u00DFern"}},
      {"Pause_MapZoomOut", {u"Map: zoom out", u"Carte : zoom arri\u00E8re", u"Karte: verkleinern"}},
      {"Pause_MapMoveLeft", {u"Map: move left", u"Carte : vers la gauche", u"Karte: nach links"}},
      {"Pause_MapMoveRight", {u"Map: move right", u"Carte : vers la droite", u"Karte: nach rechts"}},
      {"Pause_MapMoveUp", {u"Map: move up", u"Carte : vers le haut", u"Karte: nach oben"}},
      {"Pause_MapMoveDown", {u"Map: move down", u"Carte : vers le bas", u"Karte: nach unten"}},
      {"Pause_MapRotateCW", {u"Map: turn clockwise", u"Carte : tourner \u00E0 droite", u"Karte: rechts drehen"}},
      {"Pause_MapRotateCCW", {u"Map: turn anticlockwise", u"Carte : tourner \u00E0 gauche",
                              u"Karte: links drehen"}},
      {"Pause_MapNextItem", {u"Map: next place", u"Carte : lieu suivant", u"Karte: n\u00E4chster Ort"}},
      {"Pause_MapPrevItem", {u"Map: previous place", u"Carte : lieu pr\u00E9c\u00E9dent",
                             u"Karte: voriger Ort"}},
      {"Pause_MapShowLastItem", {u"Map: last place", u"Carte : dernier lieu", u"Karte: letzter Ort"}},
      {"Pause_MapDescribeInterest", {u"Map: describe the place", u"Carte : d\u00E9crire le lieu",
                                     u"Karte: Ort beschreiben"}},
      {"Pause_MapMarker", {u"Map: set a marker", u"Carte : poser un rep\u00E8re", u"Karte: Markierung setzen"}},
      {"Pause_Character_Teleport", {u"Map: go to the place", u"Carte : aller au lieu", u"Karte: zum Ort gehen"}},
      {"Pause_MapZoomIn_Alt", {u"Map: zoom in (second key)", u"Carte : zoom avant (seconde touche)",
                               u"Karte: vergr\u00F6\u00DFern (zweite Taste)"}},
      {"Pause_MapZoomOut_Alt", {u"Map: zoom out (second key)", u"Carte : zoom arri\u00E8re (seconde touche)",
                                u"Karte: verkleinern (zweite Taste)"}},
      {"Pause_MapMoveLeft_Alt", {u"Map: move left (second key)", u"Carte : vers la gauche (seconde touche)",
                                 u"Karte: nach links (zweite Taste)"}},
      {"Pause_MapMoveRight_Alt", {u"Map: move right (second key)", u"Carte : vers la droite (seconde touche)",
                                  u"Karte: nach rechts (zweite Taste)"}},
      {"Pause_MapMoveUp_Alt", {u"Map: move up (second key)", u"Carte : vers le haut (seconde touche)",
                               u"Karte: nach oben (zweite Taste)"}},
      {"Pause_MapMoveDown_Alt", {u"Map: move down (second key)", u"Carte : vers le bas (seconde touche)",
                                 u"Karte: nach unten (zweite Taste)"}},
      {"Pause_MapMarker_Alt", {u"Map: set a marker (second key)", u"Carte : poser un rep\u00E8re (seconde touche)",
                               u"Karte: Markierung setzen (zweite Taste)"}},
      {"Pause_MapNextItem_Alt", {u"Map: next place (second key)", u"Carte : lieu suivant (seconde touche)",
                                 u"Karte: n\u00E4chster Ort (zweite Taste)"}},
      {"Pause_MapPrevItem_Alt", {u"Map: previous place (second key)",
                                 u"Carte : lieu pr\u00E9c\u00E9dent (seconde touche)",
                                 u"Karte: voriger Ort (zweite Taste)"}},
      {"Pause_MapRotateCW_Alt", {u"Map: turn clockwise (second key)",
                                 u"Carte : tourner \u00E0 droite (seconde touche)",
                                 u"Karte: rechts drehen (zweite Taste)"}},
      {"Pause_MapRotateCCW_Alt", {u"Map: turn anticlockwise (second key)",
                                  u"Carte : tourner \u00E0 gauche (seconde touche)",
                                  u"Karte: links drehen (zweite Taste)"}},
      {"Pause_MapHelp", {u"Map: help", u"Carte : aide", u"Karte: Hilfe"}},
      {"Movie_Skip", {u"Skip the film", u"Passer le film", u"Film \u00FCberspringen"}},
      {"CutScene_Skip", {u"Skip the scene", u"Passer la sc\u00E8ne", u"Szene \u00FCberspringen"}},
      {"Jukebox_NextTrack", {u"Next track", u"Morceau suivant", u"N\u00E4chster Titel"}},
      {"Jukebox_PrevTrack", {u"Previous track", u"Morceau pr\u00E9c\u00E9dent", u"Voriger Titel"}}}},
    {"Vehicle",
     {{"Vehicle_Accelerate", {u"Accelerate", u"Acc\u00E9l\u00E9rer", u"Gas geben"}},
      {"Vehicle_Reverse", {u"Brake and reverse", u"Freiner et reculer", u"Bremsen und R\u00FCckw\u00E4rts"}},
      {"Vehicle_Digital_Steer_Left", {u"Steer left", u"Tourner \u00E0 gauche", u"Links lenken"}},
      {"Vehicle_Digital_Steer_Right", {u"Steer right", u"Tourner \u00E0 droite", u"Rechts lenken"}},
      {"Vehicle_HandBrake", {u"Handbrake", u"Frein \u00E0 main", u"Handbremse"}},
      {"Vehicle_Horn", {u"Horn", u"Klaxon", u"Hupe"}},
      {"Vehicle_Nitro", {u"Nitro", u"Nitro", u"Nitro"}},
      {"Vehicle_GetOut", {u"Get out", u"Sortir", u"Aussteigen"}},
      {"Vehicle_Action1", {u"Vehicle action", u"Action du v\u00E9hicule", u"Fahrzeugaktion"}},
      {"Vehicle_Digital_Lean_Forward", {u"Lean forward", u"Se pencher en avant", u"Nach vorn lehnen"}},
      {"Vehicle_Digital_Lean_Back", {u"Lean back", u"Se pencher en arri\u00E8re", u"Nach hinten lehnen"}},
      {"Vehicle_Steer", {u"Steer", u"Diriger", u"Lenken"}},
      {"Vehicle_LeanFB", {u"Lean", u"Se pencher", u"Lehnen"}},
      {"Vehicle_Shoot", {u"Shoot from the vehicle", u"Tirer du v\u00E9hicule", u"Aus dem Fahrzeug schie\u00DFen"}},
      {"Vehicle_LockOn", {u"Aim (vehicle)", u"Viser (v\u00E9hicule)", u"Zielen (Fahrzeug)"}},
      {"Vehicle_Reload", {u"Reload (vehicle)", u"Recharger (v\u00E9hicule)", u"Nachladen (Fahrzeug)"}},
      {"Vehicle_Holster", {u"Holster (vehicle)", u"Ranger l'arme (v\u00E9hicule)", u"Waffe wegstecken (Fahrzeug)"}},
      {"Vehicle_SwapWeapon", {u"Next weapon (vehicle)", u"Arme suivante (v\u00E9hicule)",
                              u"N\u00E4chste Waffe (Fahrzeug)"}},
      {"Vehicle_SwapPrevWeapon", {u"Previous weapon (vehicle)", u"Arme pr\u00E9c\u00E9dente (v\u00E9hicule)",
                                  u"Vorige Waffe (Fahrzeug)"}},
      {"Vehicle_Tank_RotateTurret", {u"Tank: turn the turret", u"Char : tourner la tourelle", u"Panzer: Turm drehen"}},
      {"Vehicle_Tank_LiftGun", {u"Tank: raise the gun", u"Char : lever le canon", u"Panzer: Rohr heben"}},
      {"Vehicle_Tank_Fire", {u"Tank: fire", u"Char : tirer", u"Panzer: feuern"}}}},
    {"Visual",
     {{"Camera_Change", {u"Change camera", u"Changer de cam\u00E9ra", u"Kamera wechseln"}},
      {"Camera_LookLeft", {u"Look left", u"Regarder \u00E0 gauche", u"Nach links schauen"}},
      {"Camera_LookRight", {u"Look right", u"Regarder \u00E0 droite", u"Nach rechts schauen"}},
      {"Camera_LookForward", {u"Look ahead", u"Regarder devant", u"Nach vorn schauen"}},
      {"Camera_LookBack", {u"Look back", u"Regarder derri\u00E8re", u"Nach hinten schauen"}},
      {"Camera_Thrill_Pressure", {u"Thrill camera: hold", u"Cam\u00E9ra spectacle : maintenir",
                                  u"Actionkamera: halten"}},
      {"Camera_Thrill_Toggle", {u"Thrill camera: on and off", u"Cam\u00E9ra spectacle : marche et arr\u00EAt",
                                u"Actionkamera: ein und aus"}},
      {"Camera_Thrill_Switch", {u"Thrill camera: next view", u"Cam\u00E9ra spectacle : vue suivante",
                                u"Actionkamera: n\u00E4chste Ansicht"}}}},
    {"Character",
     {{"Character_Walk_BackForward", {u"Walk", u"Marcher", u"Gehen"}},
      {"Character_Turn_LeftRight", {u"Turn", u"Tourner", u"Drehen"}},
      {"Character_Look_LeftRight", {u"Look left and right", u"Regarder \u00E0 gauche et \u00E0 droite",
                                    u"Nach links und rechts schauen"}},
      {"Character_Look_UpDown", {u"Look up and down", u"Regarder en haut et en bas",
                                 u"Nach oben und unten schauen"}},
      {"Character_CentreCamera", {u"Centre the camera", u"Recentrer la cam\u00E9ra", u"Kamera zentrieren"}},
      {"Character_Crouch", {u"Crouch", u"S'accroupir", u"Ducken"}},
      {"Character_GetIntoAVehicle", {u"Get into a vehicle nearby", u"Monter dans un v\u00E9hicule proche",
                                     u"In ein nahes Fahrzeug einsteigen"}},
      {"Character_LockOn", {u"Aim", u"Viser", u"Zielen"}},
      {"Character_FreeAim", {u"Free aim", u"Vis\u00E9e libre", u"Freies Zielen"}},
      {"Character_AimUpDown", {u"Aim up and down", u"Viser en haut et en bas", u"Nach oben und unten zielen"}},
      {"Character_Shoot", {u"Shoot", u"Tirer", u"Schie\u00DFen"}},
      {"Character_Reload", {u"Reload", u"Recharger", u"Nachladen"}},
      {"Character_ForceHolster", {u"Holster", u"Ranger l'arme", u"Waffe wegstecken"}},
      {"Character_SwapWeapon", {u"Next weapon", u"Arme suivante", u"N\u00E4chste Waffe"}},
      {"Character_SwapPrevWeapon", {u"Previous weapon", u"Arme pr\u00E9c\u00E9dente", u"Vorige Waffe"}},
      {"ActionButton", {u"Action", u"Action", u"Aktion"}},
      {"SkipButton", {u"Skip", u"Passer", u"\u00DCberspringen"}},
      {"RestartMission", {u"Restart the mission", u"Recommencer la mission", u"Mission neu starten"}}}},
};

/// The texts every language shares: the names of inputs. Unbound, and the two axis halves,
/// are localised below.
void AddInputNames(std::vector<StringTableEntry>& entries)
{
    // Twelve names for ids 250 to 261, in id order: 250 is the left stick across, 254 the
    // joystick's X and 261 the second slider. The place in the array is the offset from 250, so
    // swapping two names gives each axis the other's text.
    const char16_t* const axes[] = {u"Left stick across", u"Right stick across", u"Left stick up and down",
                                    u"Right stick up and down", u"Joystick X", u"Joystick Y", u"Joystick Z",
                                    u"Joystick X rotation", u"Joystick Y rotation", u"Joystick Z rotation",
                                    u"Slider 1", u"Slider 2"};
    // The bound is the array's length written by hand; a name added above needs a higher bound
    // here, and one taken away needs a lower bound to keep the loop inside the array.
    for (uint32_t i = 0; i < 12; ++i)
        entries.push_back({250 + i, axes[i]});
    // Ids 300 to 307 read "Mouse 1" to "Mouse 8". The number is a single character counted up from
    // '1', which holds up to 9; more buttons than that would need the digit loop used for the
    // joystick, and would also run into the ids just below.
    for (uint32_t i = 0; i < 8; ++i)
        entries.push_back({300 + i, u"Mouse " + std::u16string(1, char16_t(u'1' + i))});
    // The mouse's movements and its wheel follow straight after its eight buttons, at 308 to 310.
    entries.push_back({308, u"Mouse across"});
    entries.push_back({309, u"Mouse up and down"});
    entries.push_back({310, u"Mouse wheel"});
    // Each word starts with a blank because it is joined directly to the hat's number. The order
    // sets the last part of the id: up 0, down 1, left 2, right 3.
    const char16_t* const directions[] = {u" up", u" down", u" left", u" right"};
    // Four hats with four directions each fill ids 400 to 415. The second hat's left is 400 + 1 *
    // 4 + 2 = 406 and reads "Hat 2 left".
    for (uint32_t hat = 0; hat < 4; ++hat)
        for (uint32_t direction = 0; direction < 4; ++direction)
            entries.push_back({400 + hat * 4 + direction,
                               u"Hat " + std::u16string(1, char16_t(u'1' + hat)) + directions[direction]});
    // Ids 416 to 447 start right behind the last hat direction, so a fifth hat would collide with
    // "Button 1". The names count from 1 while the ids count from 0: id 416 is "Button 1" and id
    // 447 is "Button 32".
    for (uint32_t button = 0; button < 32; ++button)
    {
        // Built digit by digit, as the standard library's to_string makes no UTF-16 strings.
        std::u16string number;
        // Takes the last digit and puts it in front of those already there: 32 gives "2", then
        // "32". Counting from button + 1 also matters to the loop, since a zero would pass through
        // it without giving a digit.
        for (uint32_t n = button + 1; n > 0; n /= 10)
            number.insert(number.begin(), char16_t(u'0' + n % 10));
        entries.push_back({416 + button, u"Button " + number});
    }
    // Sixteen names for ids 500 to 515. The buttons stand in the order of XInput's button flags,
    // from the D-pad to Y, and the two triggers, which XInput reports as analogue values and not
    // as flags, come last. Id 510 is "A" and id 515 is "Right trigger".
    const char16_t* const pad[] = {u"D-pad up", u"D-pad down", u"D-pad left", u"D-pad right", u"Start",
                                   u"Back", u"Left stick click", u"Right stick click", u"Left shoulder",
                                   u"Right shoulder", u"A", u"B", u"X", u"Y", u"Left trigger", u"Right trigger"};
    // As with the axes, the bound repeats the array's length and has to change with it.
    for (uint32_t i = 0; i < 16; ++i)
        entries.push_back({500 + i, pad[i]});
}
} // namespace

namespace DemoInputData
{
// Writes the chosen table as text, one action to a line, and returns the characters as bytes. It
// reads only constant tables, so the same arguments give the same file.
bool BuildBindingFile(size_t deviceKind, size_t domain, std::vector<uint8_t>& out, std::string& error)
{
    // Comes before both arguments are used as indexes, into the titles as well as into
    // kBindingLines. Both are unsigned, so the upper bounds are enough. On failure `out` keeps
    // what it held.
    if (deviceKind >= kDeviceKinds || domain >= kDomains)
    {
        // Names both numbers, since either of them may be the one out of range.
        error = "no demo binding file for device kind " + std::to_string(deviceKind) + ", domain " +
                std::to_string(domain);
        return false;
    }
    // Two comment lines and an empty one head the file; for the pad's camera table the first reads
    // "# Demo bindings, pad: camera". The sum starts from a std::string because two plain literals
    // or pointers cannot be added with +.
    std::string text = std::string("# Demo bindings, ") + kDeviceTitles[deviceKind] + ": " + kDomainTitles[domain] +
                       "\n# ACTION name BUTTON|AXIS binding [binding] END\n\n";
    // The table holds pointers to the lists, hence the dereference. Lines come out in the order in
    // which the list has them.
    for (const DemoBindingLine& line : *kBindingLines[deviceKind][domain])
    {
        // A finished axis line reads "ACTION Vehicle_Steer AXIS -STICK_XI_LEFT_HORZ
        // +STICK_XI_LEFT_HORZ END". The blanks between the fields are added here, so the table's
        // texts carry none.
        text += std::string("ACTION ") + line.m_action + " " + line.m_kind + " " + line.m_first;
        // The test is needed because appending a null pointer to a string is undefined; most lines
        // have no second binding.
        if (line.m_second != nullptr)
            text += std::string(" ") + line.m_second;
        // The END mark closes the line after one binding or two, so the number of bindings is not
        // written anywhere. The newline is a bare "\n" on all platforms, as the text never passes
        // through a text-mode stream.
        text += " END\n";
    }
    // Replaces whatever the caller's vector held. The bytes are the characters alone, with no zero
    // at the end.
    out.assign(text.begin(), text.end());
    return true;
}

// Writes the sections as nested blocks: SECTION and its name, one indented ACTION line for each
// action, and END. It has no argument that could be out of range and returns true on its one way
// out; the error parameter gives it the same shape as the other builders.
bool BuildUiDefinitions(std::vector<uint8_t>& out, std::string& error)
{
    (void)error;
    std::string text = "# The actions the key-mapping pages list, by section\n";
    // Must start at the same id as the loop in BuildControlsTable. It is set once, outside the
    // sections' loop, so an id is not used twice across sections.
    uint32_t id = kFirstActionTextId;
    for (const DemoUiSection& section : kUiSections)
    {
        // The newline in front leaves an empty line between blocks, and also after the heading
        // comment.
        text += std::string("\nSECTION ") + section.m_name + "\n";
        // The id goes up once per action, after it has been written. The first line reads ACTION
        // ACTION_STRING "Menu_Up" DISPLAY_ID 1000 END, and Vehicle_Accelerate, the first of the
        // second section, gets 1043. The text itself is not written here; the id is looked up in
        // the controls table of the language in use.
        for (const DemoUiAction& action : section.m_actions)
            text += std::string("    ACTION ACTION_STRING \"") + action.m_action + "\" DISPLAY_ID " +
                    std::to_string(id++) + " END\n";
        // This END closes the section; those on the action lines close just their own line.
        text += "END\n";
    }
    out.assign(text.begin(), text.end());
    return true;
}

// Gathers three groups of texts into one list and hands it to StringTableWriter: the pages' own
// words at ids 0 to 10, the input names from 250 to 515, and the action texts from 1000 up. The
// ranges do not overlap, and the entries are added in rising order of id.
bool BuildControlsTable(size_t language, std::vector<uint8_t>& out, std::string& error)
{
    // Must come before the arrays below are indexed by language. The 3 is the length of each of
    // them and of DemoUiAction::m_texts.
    if (language >= 3)
    {
        error = "no demo language " + std::to_string(language);
        return false;
    }
    const char16_t* const unbound[] = {u"Not bound", u"Non attribu\u00E9", u"Nicht belegt"};
    // What the key-mapping pages say: the keyboard's and the pad's names on the controller page,
    // a row past the section's end, the word between two keys of one action, and what follows an
    // axis's name.
    const char16_t* const keyboard[] = {u"Keyboard and mouse", u"Clavier et souris", u"Tastatur und Maus"};
    // The blanks on both sides belong to the text, as it stands between two key names: "A or B".
    const char16_t* const either[] = {u" or ", u" ou ", u" oder "};
    // Starts with a blank because it is joined to the end of an axis's name, as in "Joystick X
    // (axis)".
    const char16_t* const axis[] = {u" (axis)", u" (axe)", u" (Achse)"};
    const char16_t* const pad[] = {u"Gamepad", u"Manette", u"Gamepad"};
    // The ids are fixed numbers with gaps at 1, 2 and 4. Id 5 is an empty text on purpose, for the
    // row past a section's end, so it should not be dropped as a leftover. The signs at 8 and 9
    // are the same in all three languages and are therefore written in place.
    std::vector<StringTableEntry> entries = {{0, unbound[language]}, {3, keyboard[language]}, {5, u""},
                                             {6, either[language]},  {7, axis[language]},       {8, u"+"},
                                             {9, u"-"},              {10, pad[language]}};
    // Takes no language: the names of keys, sticks and buttons are in English in all three tables,
    // while the words around them are translated.
    AddInputNames(entries);
    // The same start as in BuildUiDefinitions. If one of the two moved alone, the pages would show
    // another action's text, or none, with no error from either builder.
    uint32_t id = kFirstActionTextId;
    // The same walk over sections and actions as in BuildUiDefinitions, with the id raised for
    // each action in turn, so that both give an action the same number. Id 1043 becomes
    // "Accelerate" for language 0 and "Gas geben" for language 2. Leaving out an action in one of
    // the loops would shift all the texts after it.
    for (const DemoUiSection& section : kUiSections)
        for (const DemoUiAction& action : section.m_actions)
            entries.push_back({id++, action.m_texts[language]});
    // The writer's result and its error text go to the caller unchanged.
    return StringTableWriter::Write(entries, out, error);
}
} // namespace DemoInputData
