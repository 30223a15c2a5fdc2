// The vehicle system's neighbours in play: the in-game state puts the game's own in place for its
// life, and the vehicles then read the mood their drawing reads and the world's light gatherer.
#include "core/registry/ServiceTable.h"
#include "render/services/VisualEffectSeams.h"
#include "tests/vehicles/system/VehicleSystemFixture.h"
#include "vehicles/bodies/VehicleDrawServices.h"
#include "world/frame/InGameState.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

namespace
{
/// A mood that lights vehicles as instances and draws no headlight beams.
class LitInstanceMood final : public MoodFlags
{
public:
    bool GetVehicleLitInstance() const override { return true; }
    bool GetVehicleHeadlightBeams() const override { return false; }
};

class InGameVehicleNeighboursTest : public VehicleSystemFixture
{
protected:
    InGameVehicleNeighboursTest() { VehicleDrawServices::Set({nullptr, nullptr, &m_mood, nullptr}); }
    ~InGameVehicleNeighboursTest() override { VehicleDrawServices::Reset(); }

    bool Lighting(Vector4& ambient)
    {
        int32_t count = 0;
        Vector4 lightA;
        Vector4 lightB;
        return m_system->GetVehicleLighting(Matrix44::Identity(), count, ambient, lightA, lightB) && count == 1;
    }

    LitInstanceMood m_mood;
};
} // namespace

TEST_F(InGameVehicleNeighboursTest, WhileTheInGameStateLivesTheVehiclesAreLitByTheMoodAndTheLightGatherer)
{
    Vector4 ambient;
    EXPECT_FALSE(Lighting(ambient)) << "before play the quiet neighbours light nothing";
    {
        InGameState state;
        state.Enter();
        ASSERT_TRUE(Lighting(ambient)) << "the mood lights vehicles as instances";
        const auto* const gatherer = GetService<LightGatherer>(EWorldService_LightGatherer);
        ASSERT_NE(gatherer, nullptr) << "the in-game state makes the light gatherer";
        EXPECT_EQ(ambient.x, gatherer->GetAmbientColour().x);
        EXPECT_EQ(ambient.y, gatherer->GetAmbientColour().y);
        EXPECT_EQ(ambient.z, gatherer->GetAmbientColour().z);
    }
    EXPECT_FALSE(Lighting(ambient)) << "after play the quiet neighbours again";
}
