#pragma once

#include "effects/manager/OverlayQuadBatch.h"
#include "render/services/VisualEffectSeams.h"

#include <cstdint>

class RenderView;

/// The soft shadows under characters (ten a view) and vehicles (sixteen a view), each kind in its
/// own batch so that one kind filling up leaves room for the other.
class BlobShadows
{
public:
    static constexpr uint32_t kCharacterCapacity = 10;
    static constexpr uint32_t kVehicleCapacity = 16;
    static constexpr OverlayQuadBatch::Descriptor kCharacterDescriptor{1069, 40, 0x3B0000 + 20};
    static constexpr OverlayQuadBatch::Descriptor kVehicleDescriptor{1068, 64, 0x3B0000 + 19};

    void Initialise();
    void BeginView();
    void Add(const BlobShadowDesc& shadow);
    void Draw(RenderView& view);
    void Release();

    bool HasBatch() const { return m_characters.Exists() || m_vehicles.Exists(); }
    uint32_t GetCharacterCount() const { return m_characterCount; }
    uint32_t GetVehicleCount() const { return m_vehicleCount; }
    const OverlayQuadBatch& GetCharacterBatch() const { return m_characters; }
    const OverlayQuadBatch& GetVehicleBatch() const { return m_vehicles; }

private:
    OverlayQuadBatch m_characters;
    OverlayQuadBatch m_vehicles;
    uint32_t m_characterCount = 0;
    uint32_t m_vehicleCount = 0;
};
