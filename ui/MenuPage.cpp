#include "ui/MenuPage.h"

#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "ui/MenuPageController.h"

void MenuPage::Draw(MenuDrawTarget& target)
{
    if (m_controller != nullptr)
        m_controller->Draw(target);
}

void MenuPage::SetController(MenuPageController* controller)
{
    m_controller = controller;
    if (m_controller != nullptr)
        m_controller->Enter();
    // The press that brought the menu up (the pause key is also the menu's cancel) is held
    // still: it counts for the menu as a press already seen, its repeat delay running from now.
    for (int action = kFirstMenuAction; action < kFirstMenuAction + kMenuActionCount; ++action)
    {
        if (m_inputs->IsActive(action))
            MenuInputRepeat::MarkPressSeen(*m_inputs, action);
    }
    BlockHeldActions();
}

void MenuPage::BlockHeldActions()
{
    for (int action = kFirstMenuAction; action < kFirstMenuAction + kMenuActionCount; ++action)
        m_inputs->SetBlocked(action, m_inputs->IsActive(action));
}

void MenuPage::Update()
{
    if (m_controller != nullptr)
        m_controller->Update(*m_inputs);
    BlockHeldActions();
}

static const StaticRegistration s_registration{[] {
    RegisterObjectType(&CreateOnHeap<MenuPage>, EObjectType_MenuPage);
}};
