#pragma once

// What the spooling tests share: builder-made packages in a game folder, the development reports
// they raise, a recording kind owner and a spooler over real packages.
#include "core/app/application/DevReport.h"
#include "core/registry/ServiceIds.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tools/content/DemoSpoolData.h"
#include "world/Spooling/SpoolKindOwner.h"
#include "world/Spooling/SpoolKindOwners.h"
#include "world/Spooling/SpoolableResourceManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

/// One development report as raised.
struct RaisedReport
{
    std::string m_message;
    std::string m_file;
    std::string m_function;
    int m_line;
};

inline std::vector<RaisedReport>& RaisedReports()
{
    static std::vector<RaisedReport> s_reports;
    return s_reports;
}

/// Collects the development reports for the life of the scope.
class DevReportCapture
{
public:
    DevReportCapture()
    {
        RaisedReports().clear();
        m_previous = SetDevReportHook([](const char* message, const char* file, const char* function, int line) {
            RaisedReports().push_back(RaisedReport{message, file, function, line});
        });
    }
    ~DevReportCapture() { SetDevReportHook(m_previous); }
    DevReportCapture(const DevReportCapture&) = delete;
    DevReportCapture& operator=(const DevReportCapture&) = delete;

    static bool Holds(const std::string& text)
    {
        for (const RaisedReport& report : RaisedReports())
            if (report.m_message.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    DevReportHook m_previous = nullptr;
};

/// A kind owner that logs what the spooler tells it and answers AcquireSlot as told.
class RecordingOwner : public SpoolKindOwner
{
public:
    int32_t AcquireSlot(uint16_t id, int mode, bool urgent) override
    {
        Log("AcquireSlot", id, mode, urgent ? 1 : 0);
        return m_slot;
    }
    void OnLoaded(uint16_t id, int mode, int32_t displaced) override { Log("OnLoaded", id, mode, displaced); }
    void ReleaseSlot(uint16_t id) override { Log("ReleaseSlot", id); }
    void ReleaseSlotOf(uint16_t id, int mode, int32_t displaced) override { Log("ReleaseSlotOf", id, mode, displaced); }
    bool AddEntity(uint16_t id, int mode) override
    {
        Log("AddEntity", id, mode);
        return mode == ERequestMode_Pinned;
    }
    void SetEntityMode(uint16_t id, int mode) override { Log("SetEntityMode", id, mode); }
    void ResetAmbient() override { m_log.push_back("ResetAmbient"); }

    bool Logged(const std::string& call) const
    {
        for (const std::string& line : m_log)
            if (line == call)
                return true;
        return false;
    }
    int32_t m_slot = kNoSlot;
    std::vector<std::string> m_log;

private:
    void Log(const char* name, int a, int b = -999, int c = -999)
    {
        std::string line = std::string(name) + " " + std::to_string(a);
        if (b != -999)
            line += " " + std::to_string(b);
        if (c != -999)
            line += " " + std::to_string(c);
        m_log.push_back(line);
    }
};

/// An asset of the given id and group: an empty inner archive, or one padded to `bytes`.
inline DemoSpoolData::Asset SpoolAsset(uint16_t id, uint8_t group = 0)
{
    DemoSpoolData::Asset asset;
    asset.m_id = id;
    asset.m_group = group;
    ChunkArchiveWriter writer(EChunkLayout_Image);
    std::string error;
    EXPECT_TRUE(writer.Write(asset.m_image, error)) << error;
    return asset;
}

/// A package of the given ids (group 0) with `loaders` loaders in group 0.
inline std::vector<uint8_t> SpoolPackageBytes(const std::vector<uint16_t>& ids, uint8_t loaders)
{
    DemoSpoolData::PackageSpec spec;
    for (uint16_t id : ids)
        spec.m_assets.push_back(SpoolAsset(id));
    spec.m_loaderCount[0] = loaders;
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(DemoSpoolData::BuildPackage(spec, bytes, error)) << error;
    return bytes;
}

/// A spooler whose packages are builder-made files of the test's game folder.
class SpoolerFixture : public ::testing::Test
{
protected:
    explicit SpoolerFixture(EPlatformBackend backend = EPlatformBackend_Null) : m_files(backend) {}
    ~SpoolerFixture() override { m_spooler.reset(); }

    void Put(const std::string& relative, const std::vector<uint8_t>& bytes) { m_files.Put(relative, bytes); }
    /// Makes the spooler (the level list names no package) and opens the kinds' packages.
    void StartSpooler(const std::vector<std::pair<int, std::string>>& packages)
    {
        m_spooler = std::make_unique<SpoolableResourceManager>();
        m_spooler->Initialise();
        for (const auto& [kind, path] : packages)
        {
            m_spooler->SetPackageFile(kind, path.c_str());
            m_spooler->SetKindOwner(kind, &m_owners[kind]);
        }
    }
    /// Slices until the test holds; false when `limit` slices were not enough.
    bool RunUntil(const std::function<bool()>& test, int limit = 400, bool stepFlag = false)
    {
        for (int slice = 0; slice < limit; ++slice)
        {
            if (test())
                return true;
            m_spooler->Update(stepFlag);
        }
        return test();
    }
    bool Running()
    {
        return RunUntil([&] { return m_spooler->State() == ESpoolManagerState_Running; });
    }

    ServiceRegistryScope m_registry;
    FileSystemTestScope m_files;
    DevReportCapture m_reports;
    RecordingOwner m_owners[EResourceKind_Count];
    std::unique_ptr<SpoolableResourceManager> m_spooler;
};
