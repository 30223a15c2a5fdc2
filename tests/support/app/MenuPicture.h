#pragma once
// What a menu picture run keeps of a presented frame: the open screen's name, the frame itself and
// the band of the window the viewport covers.
#include "core/app/ViewportFractions.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "render/device/RenderDevice.h"
#include "ui/MenuManager.h"

#include <string>

struct MenuPictureSeen
{
    bool m_taken = false;
    std::string m_screen;
    PresentedFrame m_frame;
    float m_top = 0.0f;
    float m_height = 1.0f;
};

/// Reads the frame just presented and the menu open over it.
inline void TakeMenuPicture(MenuPictureSeen& seen)
{
    const MenuManager* const menus = GetService<MenuManager>(EService_MenuManager);
    seen.m_screen = menus != nullptr ? menus->GetScreenName(MenuManager::kOpenMenu) : "";
    GraphicsDevice* const device = GetRenderDevice().GetDevice();
    seen.m_taken = device != nullptr && device->ReadPresentedFrame(seen.m_frame);
    seen.m_top = GetViewportTopFraction();
    seen.m_height = GetViewportHeightFraction();
}
