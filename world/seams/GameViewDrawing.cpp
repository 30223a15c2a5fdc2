/*
 * Keeps a copy of one installed pair of functions and forwards to them; each is tested separately,
 * so either may be left null.
 */
#include "world/seams/GameViewDrawing.h"

namespace
{
GameViewDrawing s_installed;
} // namespace

void GameViewDrawing::Install(const GameViewDrawing& drawing)
{
    s_installed = drawing;
}

void GameViewDrawing::Draw(RenderView& view, const RenderViewport& viewport)
{
    if (s_installed.m_draw != nullptr)
        s_installed.m_draw(view, viewport);
}

void GameViewDrawing::UpdateListener()
{
    if (s_installed.m_updateListener != nullptr)
        s_installed.m_updateListener();
}
