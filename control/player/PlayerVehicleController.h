#pragma once

class CharacterInterface;
class InputContext;
class VehicleBody;
class VehicleOperator;

/// The player's control of the vehicle it drives (object type 323, pooled): an input context bound
/// by the vehicle class's control scheme and the class's operator, which turns the context's values
/// into the vehicle's controls once per world step.
class PlayerVehicleController
{
public:
    /// Makes the input context.
    PlayerVehicleController();
    /// Deletes the operator, then the context.
    virtual ~PlayerVehicleController();
    PlayerVehicleController(const PlayerVehicleController&) = delete;
    PlayerVehicleController& operator=(const PlayerVehicleController&) = delete;

    /// Refreshes the context, then runs the operator (none: nothing more).
    virtual void Update();
    /// Binds the vehicle class's control scheme into the context for the player and makes and
    /// attaches the class's operator. A class without a scheme or an operator (cranes) gets none.
    virtual void AttachToVehicle(VehicleBody* vehicle, CharacterInterface* character, int player);

    InputContext* GetContext() const { return m_context; }
    VehicleOperator* GetOperator() const { return m_operator; }

private:
    InputContext* m_context = nullptr;
    VehicleOperator* m_operator = nullptr;
};
