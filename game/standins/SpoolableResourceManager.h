#pragma once

#include "core/registry/ServiceTypes.h"

#include <cstdint>
#include <vector>

class SpoolKindOwner;

/// Kinds of streamed asset.
enum EResourceKind : int
{
    EResourceKind_Vehicle = 0,
    EResourceKind_Mission = 1,
    EResourceKind_Character = 2,
    EResourceKind_Animation = 3,
    EResourceKind_Audio = 4,
    EResourceKind_Localisation = 5,
    EResourceKind_Count = 6,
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

/// The spooler, at its least behaviour: every request counts as loaded at once and the status is
/// Idle; a shut-down is ShuttingDown until the next time slice, then OKToRelease. It keeps the
/// requests it was given, in order. Service 77, made by the game session; the spool packages and
/// their streaming come with the spooler itself.
class SpoolableResourceManager
{
public:
    /// One request: the kind, the asset's 16-bit id and the request mode.
    struct Request
    {
        int m_kind;
        uint16_t m_id;
        int m_mode;
    };
    static constexpr int kMaxPackageName = 64;

    virtual ~SpoolableResourceManager() = default;

    /// One streaming time slice; `blocking` waits for the slice's reads.
    virtual void Update(bool blocking);
    virtual ESpoolStatus GetSpoolStatus() const { return m_status; }
    /// Asks for an asset (position none); `mode` 1 pins it.
    virtual void RequestEntity(int kind, uint16_t id, int mode);
    virtual void ReleaseEntity(int kind, uint16_t id);
    virtual bool IsLoaded(int kind, uint16_t id) const;
    virtual void SetKindOwner(int kind, SpoolKindOwner* owner);
    virtual void SetPackageFile(int kind, const char* name);
    /// Starts the shut-down: the status becomes ShuttingDown.
    virtual void BeginShutdown();
    /// Shuts the package of one kind down at the end of play.
    virtual void ShutdownPackage(int /*kind*/) {}
    /// The ambient ids of a kind with their flag bytes; the count (none at the least behaviour).
    virtual int32_t GetAmbientIds(int /*kind*/, const uint16_t*& ids, const uint8_t*& flags) const
    {
        ids = nullptr;
        flags = nullptr;
        return 0;
    }

    SpoolKindOwner* GetKindOwner(int kind) const;
    const char* GetPackageFile(int kind) const;
    const std::vector<Request>& GetRequests() const { return m_requests; }

protected:
    ESpoolStatus m_status = ESpoolStatus_Idle;

private:
    static bool IsKind(int kind) { return kind >= 0 && kind < EResourceKind_Count; }

    std::vector<Request> m_requests;
    SpoolKindOwner* m_owners[EResourceKind_Count] = {};
    char m_packages[EResourceKind_Count][kMaxPackageName + 1] = {};
};

TAMSOL_SERVICE_TYPE(EService_SpoolableResourceManager, SpoolableResourceManager);
