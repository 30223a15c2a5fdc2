#pragma once

#include <cstdint>

/// A start straight into a level: the profile's level index becomes that level (so "reload" stays
/// there), and with "-save:NAME" on the command line the save NAME is loaded, or, when there is no
/// such save, the fresh profile is saved as NAME. A save that is there but refused is never written
/// over. A loaded or new save becomes the autosave's current save.
void PrepareForcedStartProfile(int32_t forcedLevel);
