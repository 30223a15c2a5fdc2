/*
 * Runs a demo car through its switched lamp nodes and its drawing, then reads the outcome from
 * recorders: a view that collects draw requests, an effects counter and, in the last test, the log
 * of the recording graphics backend. The far-car tests give VehicleLodSelect a world matrix, a
 * paint index and the definition directly. There the camera must be set before a car can be drawn,
 * and Finish has to follow the last draw, because requests may wait in a batch until then. Screen
 * size is bounding radius over distance, so distances are worked back from it.
 */
#include "tests/vehicles/bodies/CarDrawFixture.h"

// Switched lamp nodes, the model-only cars of the far distances, the windscreen's mark and the
// paint colour as the renderer is handed it.

namespace
{
// --- Switched nodes ---------------------------------------------------------------------------------

TEST_F(CarDrawFixture, RearDamageBreaksTheRearLampsOnce)
{
    m_definition->GetHandlingForInitialisation().SetFloat(39, 0.9f);
    NightWithDriver();
    Steps(4);
    m_vehicle.SetCornerDamage(2, 0.3f);
    m_vehicle.SetCornerDamage(3, 0.3f);
    Steps(4);
    for (const uint16_t id : {12, 13, 46, 47, 48, 49, 78, 79})
        EXPECT_EQ(m_vehicle.GetSwitchedNode(Record(id)).m_broken, 1) << id;
    for (const uint16_t id : {50, 51, 20, 21})
        EXPECT_EQ(m_vehicle.GetSwitchedNode(Record(id)).m_broken, 0) << id;
    EXPECT_EQ(m_effects.m_partEffects, 8);
    EXPECT_EQ(m_vehicle.GetGlassSound(), 1);
    // The eight effects match the eight broken records. The damage stays, but further steps must
    // not burst a record that is already broken.
    Steps(8);
    EXPECT_EQ(m_effects.m_partEffects, 8);
}

TEST_F(CarDrawFixture, BlurDiscsShowFromTheirSpin)
{
    m_vehicle.SetOccupantAtWheel(&m_driver, 0);
    m_dynamics.m_drivenSpin = 349.0f;
    Steps(4);
    EXPECT_EQ(m_vehicle.GetSwitchedNode(Record(20)).m_on, 0);
    m_dynamics.m_drivenSpin = 349.0659f;
    Steps(4);
    EXPECT_EQ(m_vehicle.GetSwitchedNode(Record(20)).m_on, 1);
    EXPECT_EQ(m_vehicle.GetSwitchedNode(Record(21)).m_on, 1);
}

TEST_F(CarDrawFixture, ParkedCarKeepsItsLampsAndADriverSwitchesThemOn)
{
    m_mood.SetNightTime(true);
    Steps(4);
    EXPECT_EQ(m_vehicle.GetSwitchedNode(Record(50)).m_on, 0);
    m_vehicle.SetOccupantAtWheel(&m_driver, 0);
    // Read with no step in between: seating the driver switches the lamps by itself.
    for (const uint16_t id : {50, 51, 78, 79})
        EXPECT_EQ(m_vehicle.GetSwitchedNode(Record(id)).m_on, 1) << id;
}

TEST(CarDrawSwitchedNodes, TwentyFirstLampGetsNoRecord)
{
    VehicleDataTestScope data;
    data.SetRows({DemoVehicleData::kVehicles[0]});
    VehicleModelSpec spec = DemoVehicleData::CarModel(DemoVehicleData::kPlayerCarNow);
    int32_t lamps = 0;
    for (const VehicleModelNodeSpec& node : spec.m_nodes)
        lamps += node.m_kind == 8 ? 1 : 0;
    // Tops the model up to 21 nodes of kind 8, counting those it already has, so the definition
    // meets one more than the 20 it keeps.
    while (lamps < 21)
    {
        VehicleModelNodeSpec lamp;
        lamp.m_kind = 8;
        lamp.m_id = 20;
        lamp.m_parent = 0;
        spec.m_nodes.push_back(lamp);
        ++lamps;
    }
    VehicleDefinition& definition = data.Initialise(spec);
    EXPECT_EQ(definition.GetLightCount(), 20);
}

// --- Model-only cars --------------------------------------------------------------------------------

class CarDrawLodFixture : public CarDrawFixture
{
protected:
    // Row 3 holds the translation, so the car stands unrotated on the axis the camera looks along;
    // a negative z puts it behind.
    Matrix44 At(float z) const
    {
        Matrix44 world = Matrix44::Identity();
        world.m_rows[3] = {0.0f, 0.0f, z, 1.0f};
        return world;
    }

    /// The tint of the one request of a far car drawn with the paint index.
    Vector4 FarTint(int32_t paint)
    {
        m_view.LookAlongZ({0.0f, 0.0f, 0.0f, 1.0f});
        m_select.SetCamera(m_view);
        const float far = m_definition->GetBoundingRadius() / 0.015f;
        EXPECT_EQ(m_select.Draw(At(far), paint, m_view, *m_definition, nullptr, nullptr), 8);
        m_select.Finish();
        EXPECT_EQ(m_view.m_requests.size(), 1u);
        // Keeps an empty list from being indexed; -1 is no colour, so the caller's tint checks
        // fail too.
        return m_view.m_requests.empty() ? Vector4{-1.0f, -1.0f, -1.0f, -1.0f} : m_view.m_requests[0].m_tint;
    }

    VehicleLodSelect m_select;
};

TEST_F(CarDrawLodFixture, NothingBeforeTheCamera)
{
    // No SetCamera has been called, so even a car 10 metres off yields 0.
    EXPECT_EQ(m_select.Draw(At(10.0f), 0, m_view, *m_definition, nullptr, nullptr), 0);
    m_select.Finish();
    EXPECT_TRUE(m_view.m_requests.empty());
}

TEST_F(CarDrawLodFixture, CarTwentyMetresBehindThrowsItsBeamButIsNotDrawn)
{
    m_mood.SetNightTime(true);
    m_view.LookAlongZ({0.0f, 0.0f, 0.0f, 1.0f});
    m_select.SetCamera(m_view);
    // Passed as a bare pointer, so the end mark is what tells Draw where the ids stop.
    const uint16_t lit[] = {50, 51, VehicleLodSelect::kEndOfLitIds};
    EXPECT_EQ(m_select.Draw(At(-20.0f), 0, m_view, *m_definition, lit, nullptr), 0);
    m_select.Finish();
    EXPECT_TRUE(m_view.m_requests.empty());
    // The beam is a light quad, counted apart from the view's requests, so it can appear while the
    // car itself is refused.
    EXPECT_EQ(m_effects.m_lightQuads, 1);
}

TEST_F(CarDrawLodFixture, CarSevenMetresAwayIsDrawnWhateverItsDirection)
{
    m_view.LookAlongZ({0.0f, 0.0f, 0.0f, 1.0f});
    m_select.SetCamera(m_view);
    // Behind the camera like the car at -20, yet close enough to be drawn all the same.
    EXPECT_NE(m_select.Draw(At(-7.0f), 0, m_view, *m_definition, nullptr, nullptr), 0);
    m_select.Finish();
    EXPECT_FALSE(m_view.m_requests.empty());
}

TEST_F(CarDrawLodFixture, ThirtyThirdFarCarFlushesTheSharedBatch)
{
    m_view.LookAlongZ({0.0f, 0.0f, 0.0f, 1.0f});
    m_select.SetCamera(m_view);
    const float far = m_definition->GetBoundingRadius() / 0.015f;
    // The batch holds 32 cars and hands none on until it overflows. The 33rd sends those 32 off
    // and starts a new batch alone, which Finish then empties, making 33.
    for (int32_t i = 0; i < 32; ++i)
        ASSERT_EQ(m_select.Draw(At(far), 0, m_view, *m_definition, nullptr, nullptr), 8);
    EXPECT_TRUE(m_view.m_requests.empty());
    m_select.Draw(At(far), 0, m_view, *m_definition, nullptr, nullptr);
    EXPECT_EQ(m_view.m_requests.size(), 32u);
    m_select.Finish();
    EXPECT_EQ(m_view.m_requests.size(), 33u);
}

TEST_F(CarDrawLodFixture, PaintIndexNineUsesTheSecondColourWord)
{
    // Four different bytes show the order: the highest is red and the lowest alpha, which reaches
    // the tint as 16 / 255 and is not forced to 1.
    m_definition->GetHandlingForInitialisation().SetWord(143, 0x80402010u);
    const Vector4 tint = FarTint(9);
    ASSERT_EQ(m_view.m_requests.size(), 1u);
    EXPECT_FLOAT_EQ(tint.x, float(0x80) / 255.0f);
    EXPECT_FLOAT_EQ(tint.y, float(0x40) / 255.0f);
    EXPECT_FLOAT_EQ(tint.z, float(0x20) / 255.0f);
    EXPECT_FLOAT_EQ(tint.w, float(0x10) / 255.0f);
    EXPECT_EQ(m_view.m_requests[0].m_handle, Handle(1, 38));
}

TEST_F(CarDrawLodFixture, OnePaintGivesOneTintNodeByNodeAndAsOneModel)
{
    // Opaque red, as the demo's paints are written.
    constexpr uint32_t kRed = 0xC02828FFu;
    m_definition->GetHandlingForInitialisation().SetWord(StandardVehicle::kFirstPaintValue + 2, kRed);
    m_vehicle.SetPaint(2);
    ViewAtSize(0.05f);
    m_vehicle.DrawTo(m_view);
    ASSERT_FALSE(m_view.m_requests.empty());
    const Vector4 nodeByNode = m_view.m_requests.front().m_tint;
    // FarTint expects a single request in the view, so those of the first drawing have to go.
    m_view.m_requests.clear();
    const Vector4 oneModel = FarTint(2);
    // Two values are checked against the paint itself, since the two ways of drawing could
    // otherwise agree on a wrong tint.
    EXPECT_FLOAT_EQ(nodeByNode.x, float(0xC0) / 255.0f) << "red";
    EXPECT_FLOAT_EQ(nodeByNode.w, 1.0f) << "opaque";
    EXPECT_FLOAT_EQ(oneModel.x, nodeByNode.x);
    EXPECT_FLOAT_EQ(oneModel.y, nodeByNode.y);
    EXPECT_FLOAT_EQ(oneModel.z, nodeByNode.z);
    EXPECT_FLOAT_EQ(oneModel.w, nodeByNode.w);
}

struct LodModeCase
{
    const char* m_name;
    float m_size;
    int32_t m_mode;
};

// The parameter interface is mixed in by itself because the fixture already derives from
// testing::Test, and TestWithParam would bring in a second copy.
class CarDrawLodModeTable : public CarDrawLodFixture, public testing::WithParamInterface<LodModeCase>
{
};

TEST_P(CarDrawLodModeTable, ScreenSizeChoosesTheMode)
{
    m_view.LookAlongZ({0.0f, 0.0f, 0.0f, 1.0f});
    m_select.SetCamera(m_view);
    const float distance = m_definition->GetBoundingRadius() / GetParam().m_size;
    EXPECT_EQ(m_select.Draw(At(distance), 0, m_view, *m_definition, nullptr, nullptr), GetParam().m_mode);
    m_select.Finish();
    EXPECT_EQ(m_effects.m_blobShadows, GetParam().m_mode == 1 ? 0 : 1);
}

// The mode numbers do not rise with distance: the farthest size has mode 1, below the 2 of the
// nearest.
INSTANTIATE_TEST_SUITE_P(Sizes, CarDrawLodModeTable,
                         testing::Values(LodModeCase{"Full", 0.05f, 2}, LodModeCase{"Reduced", 0.02f, 4},
                                         LodModeCase{"Far", 0.015f, 8}, LodModeCase{"Farthest", 0.01f, 1}),
                         CarDrawCaseName<LodModeCase>);
} // namespace

TEST_F(CarDrawFixture, ACrackedWindscreenDrawsItsMarkOnTheWindscreen)
{
    // A shot from ahead at the windscreen's glass of the car standing at (0, 1, 0).
    const Vector4 pane = DecodePanePosition(m_definition->GetModel().GetPane(4)->m_position);
    // The pane's position is in the car's own frame, so the car's height of 1 is added; x and z
    // need nothing, as the car stands at 0 on both.
    const Vector4 hit{pane.x, pane.y + 1.0f, pane.z, 1.0f};
    m_vehicle.ApplyWeaponHit(hit, Vector4{0.0f, 0.0f, -1.0f, 0.0f}, 10.0f, 0, 0, 0);
    ASSERT_NE(m_vehicle.GetMarkStore(), nullptr);
    ASSERT_NE(m_vehicle.GetMarkStore()->GetPaneSlot(4), MarkStore::kUncracked) << "the windscreen did not crack";

    ViewAtSize(0.05f);
    m_vehicle.DrawTo(m_view);
    // One mark batch, the windows' group, holding the one crack.
    ASSERT_EQ(m_view.m_markRequests.size(), 1u);
    const DrawRequest& mark = m_view.m_markRequests[0].second;
    EXPECT_EQ(mark.m_handle, CarDrawLender::kCarDrawMarkHandle + 1u);
    EXPECT_EQ(mark.m_flags, 1u);
    // The crack's quad, in the part's frame, lands on the windscreen in the world: centred on the
    // pane, where the shot struck.
    const DynamicVertex* const corners = m_lender.m_markBatches[1].GetVertices();
    Vector4 centre{0.0f, 0.0f, 0.0f, 0.0f};
    for (int corner = 0; corner < 4; ++corner)
    {
        const Vector4 local{corners[corner].m_position.x, corners[corner].m_position.y, corners[corner].m_position.z, 1.0f};
        // A quarter of each of the four corners adds up to the quad's centre, in world space once
        // mark.m_world is applied.
        centre = centre.Add3(mark.m_world.TransformPoint(local).Scale3(0.25f));
    }
    const Vector4 offset = centre.Subtract(Vector4{hit.x, hit.y, hit.z, 0.0f});
    EXPECT_LT(offset.Length3(), 0.01f) << centre.x << ", " << centre.y << ", " << centre.z;
}

// --- Paint through the renderer ------------------------------------------------------------------

namespace
{
/// Draws the fixture's car into the renderer's back-buffer view from the recording view's camera.
class CarPaintHook final : public RenderViewDrawHook
{
public:
    // Keeps a reference to the vehicle, which must outlive the hook, but a copy of the camera, so
    // later changes to the recording view do not reach it.
    CarPaintHook(StandardVehicle& vehicle, const Matrix44& camera) : m_vehicle(vehicle), m_camera(camera) {}
    void Draw(RenderView& view, const RenderViewport&, bool) override
    {
        view.SetCamera(m_camera);
        m_vehicle.Draw(view);
    }

private:
    StandardVehicle& m_vehicle;
    Matrix44 m_camera;
};

/// Whether a frame's calls hand an effect the colour (red, green, blue) as a four-float value.
bool HandsColour(const std::vector<RecordedCall>& calls, const Vector4& colour)
{
    // One byte step is 1 / 255, about 0.0039, so this tolerance absorbs float rounding without
    // taking one byte colour for the next.
    constexpr double kTolerance = 1e-4;
    for (const RecordedCall& call : calls)
    {
        // Six arguments are two leading ones and the four floats, which is why red is at index 2.
        // The fourth float is not compared.
        if (call.m_call == EGraphicsCall_SetEffectValue && call.m_argumentCount == 6 &&
            std::fabs(call.m_arguments[2] - colour.x) < kTolerance &&
            std::fabs(call.m_arguments[3] - colour.y) < kTolerance &&
            std::fabs(call.m_arguments[4] - colour.z) < kTolerance)
            return true;
    }
    return false;
}

Vector4 ColourOfBytes(uint8_t red, uint8_t green, uint8_t blue)
{
    return {float(red) / 255.0f, float(green) / 255.0f, float(blue) / 255.0f, 1.0f};
}
} // namespace

// The demo car's render model in the renderer on the recording backend: the body's colour, set
// by its setup record and changed by the colour-changed message (kind 42), is the colour the
// effect of its painted pieces is handed in the next frame.
TEST_F(CarDrawFixture, TheBodysSetupColourIsTheColourItsPaintedPiecesAreDrawnIn)
{
    std::string error;
    ASSERT_TRUE(PutPackedEffects(m_data.m_files, error)) << error;
    auto& windows = static_cast<NullWindowSystem&>(GetPlatform()->GetWindowSystem());
    windows.RegisterWindowClass("CarPaint", 0, nullptr);
    SetRendererWindow(windows.CreateMainWindow("CarPaint", "Car paint", 320, 240));
    Renderer renderer;
    ASSERT_TRUE(renderer.CreateDevice());
    std::vector<uint8_t> block;
    ASSERT_TRUE(ModelBlockWriter::Write(DemoVehicleData::CarRenderModel(DemoVehicleData::kPlayerCarNow), block, error))
        << error;
    ModelContainer model(GetRendererState(), &ResourceRegistry::Get());
    model.RequestId(int32_t(VehicleDrawRules::VehicleModelContainerId(m_definition->GetModelId())), -1);
    ASSERT_TRUE(model.Load(block.data(), uint32_t(block.size()), true, 0, -1, -1));
    // Has to come before the hook is made, because the hook copies m_view.m_camera.
    ViewAtSize(0.05f);
    CarPaintHook hook(m_vehicle, m_view.m_camera);
    RenderView* view = nullptr;
    ASSERT_NE(renderer.CreateBackBufferView(view, &hook), nullptr);
    RecordingCallLog& log = static_cast<NullGraphicsSystem&>(GetPlatform()->GetGraphics()).GetLog();

    VehicleSetup setup;
    setup.SetColourBytes(0x33, 0x66, 0x99);
    // The vehicle keeps hold of the record itself: the later change to setup shows up once the
    // message arrives, without another SetSetup. The record must therefore stay alive while it is
    // set.
    m_vehicle.SetSetup(&setup, nullptr, {});
    log.Clear();
    renderer.RenderFrame();
    EXPECT_TRUE(HandsColour(log.GetCalls(), ColourOfBytes(0x33, 0x66, 0x99))) << "the setup's colour";

    setup.SetColourBytes(0xCC, 0x11, 0x22);
    log.Clear();
    renderer.RenderFrame();
    EXPECT_FALSE(HandsColour(log.GetCalls(), ColourOfBytes(0xCC, 0x11, 0x22))) << "not before the message";
    VehicleMessage changed;
    changed.m_kind = 42;
    m_vehicle.HandleMessage(changed);
    log.Clear();
    renderer.RenderFrame();
    EXPECT_TRUE(HandsColour(log.GetCalls(), ColourOfBytes(0xCC, 0x11, 0x22))) << "the changed colour";

    // The setup is a local and the vehicle belongs to the fixture, so the vehicle has to let go of
    // it before the test ends.
    m_vehicle.SetSetup(nullptr, nullptr, {});
    // The hook is declared after the renderer and so is destroyed before it; the view that uses
    // the hook therefore goes first.
    renderer.DestroyView(view);
    model.Unload(false);
    SetRendererWindow(nullptr);
}
