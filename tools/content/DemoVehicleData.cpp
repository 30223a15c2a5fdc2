#include "tools/content/DemoVehicleData.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

namespace DemoVehicleData
{
namespace
{
constexpr size_t kTableHeaderBytes = 8;
constexpr size_t kRecordBytes = 22;
constexpr size_t kNameBytes = 18;
constexpr uint32_t kMagic = 0x334F564B; // "KVO3"
constexpr uint32_t kTagMarker = 0xAAAA0000u;
constexpr uint32_t kEndTag = 0xAAAAFFFFu;

void PutWord(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

uint32_t Float(float value)
{
    return std::bit_cast<uint32_t>(value);
}

/// Car dimensions (metres, game axes: x across, y up, z along).
constexpr float kWheelRadius = 0.35f;
constexpr float kWheelWidth = 0.25f;
constexpr float kTrackHalf = 0.75f;
constexpr float kAxleHalf = 1.4f;
constexpr Vector4 kBodyHalfExtents{0.9f, 0.45f, 2.2f, 0.0f};
constexpr float kBodyCentreHeight = 0.45f;
} // namespace

const VehicleRow* FindRow(uint16_t id)
{
    for (const VehicleRow& row : kVehicles)
    {
        if (row.m_id == id)
            return &row;
    }
    return nullptr;
}

std::vector<uint8_t> BuildModelTable()
{
    return BuildModelTable(kVehicles, std::size(kVehicles));
}

std::vector<uint8_t> BuildModelTable(const VehicleRow* rows, size_t rowCount)
{
    uint16_t count = 0;
    for (size_t i = 0; i < rowCount; ++i)
        count = std::max<uint16_t>(count, uint16_t((rows[i].m_id & 0xFFF) + 1));
    std::vector<uint8_t> out(kTableHeaderBytes + kRecordBytes * count, 0);
    std::memcpy(out.data() + 6, &count, sizeof count);
    for (size_t i = 0; i < rowCount; ++i)
    {
        const VehicleRow& row = rows[i];
        uint8_t* const record = out.data() + kTableHeaderBytes + kRecordBytes * (row.m_id & 0xFFF);
        record[0] = row.m_class;
        std::memcpy(record + 2, &row.m_flags, sizeof row.m_flags);
        std::strncpy(reinterpret_cast<char*>(record + 4), row.m_name, kNameBytes - 1);
    }
    return out;
}

std::vector<uint8_t> BuildHandlingImage(const std::vector<std::pair<uint32_t, uint32_t>>& entries)
{
    std::vector<uint8_t> out;
    PutWord(out, kMagic);
    PutWord(out, 1);
    PutWord(out, uint32_t(entries.size()));
    for (const auto& [index, value] : entries)
    {
        PutWord(out, index | kTagMarker);
        PutWord(out, value);
    }
    PutWord(out, kEndTag);
    return out;
}

std::vector<std::pair<uint32_t, uint32_t>> CarHandling(uint16_t id)
{
    // Mass, the first paint colour and the top speed differ between the cars.
    if (id == kBlobHandlingCar)
        return {{0, Float(1350.0f)}, {142, 0xC02828FFu}, {160, Float(95.0f)}};
    return {{0, Float(1180.0f)}, {142, 0x2850B4FFu}, {160, Float(80.0f)}};
}

std::vector<uint8_t> BuildHandlingBlob(uint16_t id)
{
    std::vector<uint8_t> out;
    PutWord(out, id);
    const std::vector<uint8_t> image = BuildHandlingImage(CarHandling(id));
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

VehicleModelSpec CarModel(uint16_t id)
{
    VehicleModelSpec spec;
    spec.m_modelId = id;
    // Shape sets: 0 the chassis box, 1 the wheel.
    Matrix44 chassis = Matrix44::Identity();
    chassis.m_rows[3] = {0.0f, kBodyCentreHeight, 0.0f, 1.0f};
    PhysicsBlobShapeSet body;
    body.m_shapes.push_back(PhysicsBlobShape::Box(kBodyHalfExtents, chassis, 1));
    PhysicsBlobShapeSet wheel;
    wheel.m_shapes.push_back(PhysicsBlobShape::Cylinder(kWheelRadius, kWheelWidth, Matrix44::Identity(), 1));
    spec.m_shapeSets = {body, wheel};
    spec.m_parts.push_back(VehicleModelPartSpec{Matrix44::Identity(), 1200.0f, {400.0f, 1500.0f, 1300.0f, 0.0f}});
    spec.m_transforms.push_back({0.0f, 0.0f, 0.0f, 1.0f});

    // The body, then its wheels (front left, front right, rear left, rear right) and its lamps.
    spec.m_nodes.push_back(VehicleModelNodeSpec{1, 38, -1, 0, 1, 0, 0, -1, 0, -1, 0});
    const uint16_t wheelIds[] = {28, 27, 30, 29};
    const float wheelX[] = {-kTrackHalf, kTrackHalf, -kTrackHalf, kTrackHalf};
    const float wheelZ[] = {kAxleHalf, kAxleHalf, -kAxleHalf, -kAxleHalf};
    for (int i = 0; i < 4; ++i)
    {
        spec.m_attachPositions.push_back({wheelX[i], 0.0f, wheelZ[i], 1.0f});
        spec.m_attachAxes.push_back({1.0f, 0.0f, 0.0f, 0.0f});
        spec.m_nodes.push_back(VehicleModelNodeSpec{2, wheelIds[i], 0, 0, 0, 1, -1, i, -1, -1, uint16_t(1 + i)});
    }
    // Head lamps 46 and 47 at the front, tail lamps 50 and 51 at the back.
    const uint16_t lampIds[] = {46, 47, 50, 51};
    const float lampX[] = {-0.6f, 0.6f, -0.6f, 0.6f};
    const float lampZ[] = {2.2f, 2.2f, -2.2f, -2.2f};
    for (int i = 0; i < 4; ++i)
    {
        spec.m_transforms.push_back({lampX[i], 0.6f, lampZ[i], 1.0f});
        spec.m_nodes.push_back(VehicleModelNodeSpec{8, lampIds[i], 0, 0, 0, -1, 1 + i, -1, -1, -1, 0});
    }
    // One window and the two head lamp covers on the body's part.
    spec.m_firstPanes = {0};
    spec.m_paneKinds = {1, 0, 0};
    return spec;
}

std::string HandlingFilePath(uint16_t id)
{
    const VehicleRow* const row = FindRow(id);
    return std::string("Vehicles\\Configs\\") + (row != nullptr ? row->m_name : "unknown") + ".VO3";
}

bool BuildHandlingFile(std::vector<uint8_t>& out, std::string&)
{
    out = BuildHandlingImage(CarHandling(kFileHandlingCar));
    return true;
}

bool BuildUpgradeFile(std::vector<uint8_t>& out, std::string&)
{
    const std::string text = "# Upgrade factors: each key's number is added to 1.\n"
                             "Skirts\n    FTraction 0.12\n    RTraction 0.12\n"
                             "Engine_stage_1\n    fthrust 0.1\n    CoGh -0.1\n"
                             "Engine_stage_2\n    fthrust 0.12\n    CoGh -0.1\n"
                             "Engine_stage_3\n    fthrust 0.05\n    CoGh -0.05\n"
                             "Bull_bar\n    Softness -0.2\n";
    out.assign(text.begin(), text.end());
    return true;
}
} // namespace DemoVehicleData
