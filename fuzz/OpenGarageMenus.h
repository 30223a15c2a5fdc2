#pragma once

// The menus the fuzz targets' garage runs with: any menu loads and opens at once, without a
// layout.
#include "ui/MenuManager.h"

class OpenGarageMenus final : public MenuManager
{
public:
    bool LoadMenu(const char*, int id, bool) override
    {
        m_loaded = id;
        return true;
    }
    bool IsLoaded(int id) const override { return id == m_loaded; }
    void OpenMenu(int id) override { m_open = id; }
    bool IsOpen(int id) const override { return id == m_open; }
    void Update(int) override {}

private:
    int m_loaded = kNoMenu;
    int m_open = kNoMenu;
};
