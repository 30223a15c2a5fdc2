#pragma once

#include <cstdint>

/// A definition's view of its model's vehicle sound parameters (object type 68), made from the
/// vehicle pool set. Binding answers false while the model has no sound parameters; the sound
/// parameters themselves come with the vehicle sounds, so until then no model has any.
class VehicleSoundParamView
{
public:
    virtual ~VehicleSoundParamView() = default;
    /// Binds the view to a model; false when the model has no sound parameters.
    virtual bool Bind(uint32_t modelId);
    uint32_t GetModelId() const { return m_modelId; }

private:
    uint32_t m_modelId = 0;
};
