/*
 * Defines the one table of service pointers, each slot starting null.
 */
#include "core/registry/ServiceTable.h"

constinit void* ServiceTable[kServiceCount] = {};
