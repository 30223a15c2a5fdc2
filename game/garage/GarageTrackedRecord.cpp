// The vehicle system keeps the garage's tracked vehicle recorded through the editor; installed for
// the game at start-up.
#include "core/registry/StaticRegistration.h"
#include "game/garage/GarageEditor.h"
#include "vehicles/system/VehicleSystemNeighbours.h"

namespace
{
class GarageTrackedRecord final : public GarageVehicleRecord
{
public:
    void Update() override { GarageEditor::Get().UpdateTrackedRecord(); }
    void ForgetVehicle(const VehicleBody& vehicle) override { GarageEditor::Get().ForgetVehicle(vehicle); }
};

GarageTrackedRecord s_record;
} // namespace

static const StaticRegistration s_registration{[] { GarageVehicleRecord::Install(&s_record); }};
