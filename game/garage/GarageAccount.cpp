/*
 * Holds one unowned pointer, null until an account is installed; Install replaces it.
 */
#include "game/garage/GarageAccount.h"

namespace
{
GarageAccount* s_account = nullptr;
} // namespace

GarageAccount* GarageAccount::Get()
{
    return s_account;
}

void GarageAccount::Install(GarageAccount* account)
{
    s_account = account;
}
