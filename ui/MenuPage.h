#pragma once

#include "ui/MenuInputs.h"

class MenuDrawTarget;
class MenuPageController;

/// The menu view: forwards update and drawing to the controller of the open menu, with the menu
/// inputs. Object type 62, owned by the menu manager.
class MenuPage
{
public:
    MenuPage() = default;
    virtual ~MenuPage() = default;
    MenuPage(const MenuPage&) = delete;
    MenuPage& operator=(const MenuPage&) = delete;

    /// Draws the open menu's current screen.
    virtual void Draw(MenuDrawTarget& target);
    /// None detaches; a controller is entered.
    virtual void SetController(MenuPageController* controller);
    /// The open menu's update; afterwards every held input is marked seen, so that a press counts once.
    virtual void Update();
    virtual void MenuOpened() {}

    MenuPageController* Controller() const { return m_controller; }
    /// The inputs the menus read (none until the root game state gives the front end's; null puts
    /// the none back).
    void SetInputs(MenuInputs* inputs) { m_inputs = inputs != nullptr ? inputs : &m_none; }
    MenuInputs& Inputs() const { return *m_inputs; }

private:
    /// Marks every held input seen.
    void BlockHeldActions();

    MenuPageController* m_controller = nullptr;
    NoMenuInputs m_none;
    MenuInputs* m_inputs = &m_none;
};
