/*
 * Defines the service pointers, all null before any dynamic initialisation runs.
 */
#include "core/ServiceTable.h"

constinit void* ServiceTable[kServiceCount] = {};
