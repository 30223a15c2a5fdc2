/*
 * Adds no behaviour: the vehicle interface holds no data to release.
 */
#include "vehicles/bodies/VehicleBody.h"

VehicleBody::~VehicleBody() = default;
