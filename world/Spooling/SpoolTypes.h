#pragma once

#include <cstdint>

/// Kinds of streamed asset; each has one spool package and one owner.
enum EResourceKind : int
{
    EResourceKind_Vehicle = 0,
    EResourceKind_Mission = 1,
    EResourceKind_Character = 2,
    EResourceKind_Animation = 3,
    EResourceKind_Audio = 4,
    EResourceKind_Localisation = 5,
    EResourceKind_Count = 6,
    EResourceKind_None = 7,
};

/// What the spooler tells the game flow about streaming.
enum ESpoolStatus : int
{
    ESpoolStatus_RequiredDataNotPresent = 0,
    ESpoolStatus_LoadsPending = 1,
    ESpoolStatus_Idle = 2,
    ESpoolStatus_ShuttingDown = 3,
    ESpoolStatus_OKToRelease = 4,
    ESpoolStatus_Uninitialised = 5,
};

/// How an asset is asked for: pinned assets stay until released; replaceable ones may be displaced.
enum ERequestMode : int
{
    ERequestMode_Pinned = 1,
    ERequestMode_Replaceable = 2,
};

/// A request's place in the world, when it has one.
struct SpoolPosition
{
    float m_x = 0.0f;
    float m_z = 0.0f;
};

/// "Vehicle" ... "Localisation"; "Uninitialised" for any other value.
const char* ResourceKindName(int kind);
/// "RequiredDataNotPresent" ... "Uninitialised"; "Unknown_SpoolStatus" for any other value.
const char* SpoolStatusName(int status);

inline bool IsResourceKind(int kind)
{
    return kind >= 0 && kind < EResourceKind_Count;
}
