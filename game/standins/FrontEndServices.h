#pragma once

#include "control/input/InputActionDomain.h"
#include "control/input/KeyMappingScreen.h"
#include "core/registry/ServiceTypes.h"
#include "core/time/EventListener.h"
#include "ui/GuiQueryChannel.h"
#include "world/levels/LevelServiceSeams.h"

#include <cstddef>
#include <cstdint>

// The headers the front end's services share; the services themselves live with their owners.
