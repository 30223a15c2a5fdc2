#pragma once

#include "world/Spooling/SpoolableResourceManager.h"

/// The spooler (service 77), or null.
SpoolableResourceManager* GetSpooler();

/// A spooler time slice (not blocking), then its status; Idle without a spooler.
ESpoolStatus SpoolSlice();

/// The level loader's files are done (no loader: nothing to wait for).
bool LevelFilesDone();
