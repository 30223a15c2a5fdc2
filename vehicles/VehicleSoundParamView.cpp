#include "vehicles/VehicleSoundParamView.h"

bool VehicleSoundParamView::Bind(uint32_t modelId)
{
    m_modelId = modelId;
    return false;
}
