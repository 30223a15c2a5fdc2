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
}

void MenuPage::Update()
{
    if (m_controller != nullptr)
        m_controller->Update(*m_inputs);
    for (int action = kFirstMenuAction; action < kFirstMenuAction + kMenuActionCount; ++action)
        m_inputs->SetBlocked(action, m_inputs->IsActive(action));
}

static const StaticRegistration s_registration{[] {
    RegisterObjectType(&CreateOnHeap<MenuPage>, EObjectType_MenuPage);
}};
