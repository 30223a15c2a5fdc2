// The garage's felony levels of vehicles from the game's police (channel 0), installed for the
// garage at start-up.
#include "ai/pursuit/police/PoliceResponseService.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "game/garage/GarageFelony.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

namespace
{
class PoliceGarageFelony final : public GarageFelony
{
public:
    // Without the game's police the felony reads as 0, and SetFelony drops the value.
    float GetFelony(const VehicleBody& vehicle) const override
    {
        const PoliceResponseService* const police = Police();
        return police != nullptr ? police->GetFelony(&vehicle, kPoliceChannel) : 0.0f;
    }
    void SetFelony(VehicleBody& vehicle, float felony) override
    {
        if (PoliceResponseService* police = Police())
            police->SetVehicleFelony(&vehicle, felony, kPoliceChannel);
    }

private:
    static constexpr int32_t kPoliceChannel = 0;
    static PoliceResponseService* Police()
    {
        // The service is looked up by its PoliceResponse interface, but the felony calls need the
        // concrete class. The cast gives null when the service is missing or is some other
        // implementation.
        return dynamic_cast<PoliceResponseService*>(GetService<PoliceResponse>(EWorldService_PoliceResponse));
    }
};

// Defined above the registration so that it is constructed first, and static because its address
// is handed to Install.
PoliceGarageFelony s_felony;
} // namespace

static const StaticRegistration s_registration{[] { GarageFelony::Install(&s_felony); }};
