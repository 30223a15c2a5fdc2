#pragma once

#include "core/app/views/ViewportUpdaterRenderer.h"

#include <memory>

class MenuManager;
class RendererChunkReceiver;

/// Puts the open menu on the screen: the menu manager's pictures ("MDXN") load through the
/// renderer under each menu's texture group, and the open menu of the menu manager (service 80) is
/// drawn each frame on the 2-D screen view (service 128's), after the world's view and so over it.
/// Made by the root game state once the menu manager is there; it goes after the menu manager,
/// whose loaders hold the picture resources it hands out until the menus unload.
class MenuScreenLayer final : public ViewDrawHook
{
public:
    /// Gives the menus their picture receiver and joins the screen view's hooks.
    explicit MenuScreenLayer(MenuManager& menus);
    /// Leaves the screen view and releases the picture resources still held.
    ~MenuScreenLayer() override;
    MenuScreenLayer(const MenuScreenLayer&) = delete;
    MenuScreenLayer& operator=(const MenuScreenLayer&) = delete;

    /// Draws the open menu, if any.
    void Draw(RenderView* view) override;

    uint32_t DrawnFrames() const { return m_drawnFrames; }

private:
    std::unique_ptr<RendererChunkReceiver> m_pictures;
    uint32_t m_drawnFrames = 0;
};
