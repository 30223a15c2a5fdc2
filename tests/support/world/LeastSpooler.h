#pragma once

// A spooler for tests of the game flow that must not stream: every request counts as loaded at
// once, the status is the test's, and a shut-down is ShuttingDown until the next slice, then
// OKToRelease. It keeps the requests it was given, in order, and the package names it was told.
#include "world/Spooling/SpoolableResourceManager.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

class LeastSpooler : public SpoolableResourceManager
{
public:
    struct Request
    {
        int m_kind;
        uint16_t m_id;
        int m_mode;
    };
    using SpoolableResourceManager::ReleaseEntity;
    using SpoolableResourceManager::RequestEntity;

    void Initialise() override {}
    void Update(bool) override
    {
        if (m_status == ESpoolStatus_ShuttingDown)
            m_status = ESpoolStatus_OKToRelease;
    }
    ESpoolStatus GetSpoolStatus() const override { return m_status; }
    void RequestEntity(int kind, uint16_t id, const SpoolPosition*, int mode) override
    {
        if (IsResourceKind(kind))
            m_requests.push_back(Request{kind, id, mode});
    }
    void ReleaseEntity(int kind, uint16_t id, const SpoolPosition*, int) override
    {
        const auto found = std::find_if(m_requests.begin(), m_requests.end(), [&](const Request& request) {
            return request.m_kind == kind && request.m_id == id;
        });
        if (found != m_requests.end())
            m_requests.erase(found);
    }
    bool IsLoaded(int kind, uint16_t id) const override
    {
        return std::any_of(m_requests.begin(), m_requests.end(),
                           [&](const Request& request) { return request.m_kind == kind && request.m_id == id; });
    }
    void SetPackageFile(int kind, const char* name) override
    {
        if (IsResourceKind(kind))
            m_packageFiles[kind] = name != nullptr ? name : "";
    }
    void BeginShutdown() override { m_status = ESpoolStatus_ShuttingDown; }

    const std::vector<Request>& GetRequests() const { return m_requests; }
    const char* GetPackageFile(int kind) const { return IsResourceKind(kind) ? m_packageFiles[kind].c_str() : ""; }

protected:
    ESpoolStatus m_status = ESpoolStatus_Idle;

private:
    std::vector<Request> m_requests;
    std::string m_packageFiles[EResourceKind_Count];
};
