#include "tests/render/services/WallOccluderData.h"

#include "core/files/ChunkArchiveWriter.h"
#include "core/files/FourCC.h"

#include <cmath>

namespace WallOccluderData
{
namespace
{
/// Tag of the package entry; a chunk loader reads the entry as an archive whatever its tag.
constexpr uint32_t kPackageTag = fourCC("PACK");
constexpr uint8_t kPackageVersion = 1;
}

std::array<Vector4, 4> WallOccluder()
{
    // The wall's local x axis after its turn, as the model matrices build it.
    const float sideX = std::cos(kWallYaw);
    const float sideZ = -std::sin(kWallYaw);
    const float half = kWallHalfWidth - kOccluderInset;
    const float top = kWallHeight - kOccluderInset;
    const Vector4 left{kWallX - sideX * half, 0.0f, kWallZ - sideZ * half, 1.0f};
    const Vector4 right{kWallX + sideX * half, 0.0f, kWallZ + sideZ * half, 1.0f};
    return {left, right, Vector4{right.x, top, right.z, 1.0f}, Vector4{left.x, top, left.z, 1.0f}};
}

OccluderSetSpec SetSpec()
{
    OccluderSetSpec spec;
    spec.m_centreX = kAreaCentreX;
    spec.m_centreZ = kAreaCentreZ;
    spec.m_outlines.push_back(WallOccluder());
    return spec;
}

bool BuildArchive(std::vector<uint8_t>& out, std::string& error)
{
    std::vector<uint8_t> package;
    if (!OccluderSetWriter::WritePackage(SetSpec(), kPackageName, package, error))
        return false;
    ChunkArchiveWriter writer(EChunkLayout_Streamed);
    if (!writer.AddEntry(kPackageTag, kPackageVersion, package.data(), uint32_t(package.size()), kPackageName))
    {
        error = std::string("cannot add ") + kPackageName;
        return false;
    }
    return writer.Write(out, error);
}
}
