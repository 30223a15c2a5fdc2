/*
 * Turns resource kinds and spooler statuses into fixed text, checking the range before each table
 * lookup so that an unlisted value gives a fallback name; the tables follow enum order.
 */
#include "world/Spooling/SpoolTypes.h"

const char* ResourceKindName(int kind)
{
    static const char* const s_names[] = {"Vehicle", "Mission", "Character", "Animation", "Audio", "Localisation"};
    return IsResourceKind(kind) ? s_names[kind] : "Uninitialised";
}

const char* SpoolStatusName(int status)
{
    static const char* const s_names[] = {"RequiredDataNotPresent", "LoadsPending", "Idle",
                                          "ShuttingDown",           "OKToRelease",  "Uninitialised"};
    return status >= 0 && status <= ESpoolStatus_Uninitialised ? s_names[status] : "Unknown_SpoolStatus";
}
