#pragma once

class CameraEffectManager;
class HudItemSet;
class LoadingScreen;
class OverlayManager;

// The services of play that respawn and teleport reach by number; each null while it does not exist.

CameraEffectManager* GetCameraEffects();
OverlayManager* GetOverlays();
HudItemSet* GetHudItems();
LoadingScreen* GetLoadingScreen();
/// Shows (true) or hides the overlays and the HUD screen.
void ShowOverlaysAndHud(bool visible);
/// A black fade over the whole picture for `seconds`, clearing the effects before it, on the
/// camera effects' own tick so that it runs whatever the world does.
void StartBlackFade(float seconds);

class MenuManager;
class PlayerProfile;

PlayerProfile* GetProfile();
MenuManager* GetMenus();
bool IsLoadingScreenShown();
/// Posts the event text when the dispatcher exists.
void PostEvent(const char* text);
void ClearCameraEffects();
/// Whether the player's character exists and is dead.
bool IsPlayerCharacterDead();
