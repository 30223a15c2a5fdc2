/*
 * Joins the menu manager to the renderer for as long as the layer lives: pictures load through its
 * receiver, and its hook draws the open menu into the view it is given.
 */
#include "game/menus/MenuScreenLayer.h"

#include "core/app/views/ViewportUpdater.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/text/StringTableManager.h"
#include "core/text/TextRenderer.h"
#include "game/menus/MenuViewTarget.h"
#include "ui/MenuManager.h"
#include "world/chunks/RendererChunkReceiver.h"

MenuScreenLayer::MenuScreenLayer(MenuManager& menus) : m_pictures(std::make_unique<RendererChunkReceiver>())
{
    menus.SetPictureReceiver(m_pictures.get());
    if (auto* updater = GetService<ViewportUpdater>(EService_ViewportUpdater))
        updater->AddHook(this);
}

MenuScreenLayer::~MenuScreenLayer()
{
    if (auto* updater = GetService<ViewportUpdater>(EService_ViewportUpdater))
        updater->RemoveHook(this);
    // The receiver is freed after this body ends, so a menu manager that is still registered lets
    // go of it first.
    if (auto* menus = GetService<MenuManager>(EService_MenuManager))
        menus->SetPictureReceiver(nullptr);
}

void MenuScreenLayer::Draw(RenderView* view)
{
    auto* const menus = GetService<MenuManager>(EService_MenuManager);
    // Frames with no view, no menu manager or no open menu aren't counted in m_drawnFrames.
    if (view == nullptr || menus == nullptr || !menus->IsAnyOpen())
        return;
    MenuViewTarget target(*view, GetService<TextRenderer>(EService_TextRenderer),
                          GetService<StringTableManager>(EService_StringTableManager));
    menus->Draw(target);
    ++m_drawnFrames;
}
