/*
 * Get falls back to a static default object, so callers always receive a usable reference without
 * null tests.
 */
#include "core/app/seams/PlayerProfileAccess.h"

namespace
{
PlayerProfileAccess s_leastProfile;
PlayerProfileAccess* s_profile = nullptr;
} // namespace

PlayerProfileAccess& PlayerProfileAccess::Get()
{
    return s_profile != nullptr ? *s_profile : s_leastProfile;
}

void PlayerProfileAccess::Install(PlayerProfileAccess* access)
{
    s_profile = access;
}
