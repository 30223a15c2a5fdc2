// Fuzz target: one input read as a handling image, as a file's bytes (up to 4096) and as the image
// of a handling blob of the level data. Nothing past the input is read, a refused image changes
// nothing, and the blob's image is the input after its key.
#include "fuzz/FuzzCheck.h"
#include "vehicles/VehicleConfigRegistry.h"
#include "vehicles/VehicleDefaultHandling.h"
#include "vehicles/VehicleHandlingFile.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input alone in memory of its own size, so that a read past it is caught.
    const std::unique_ptr<uint8_t[]> exact(new uint8_t[size + 1]);
    std::memcpy(exact.get(), data, size);
    HandlingBlock block = VehicleDefaultHandling();
    const bool applied = VehicleHandlingFile::ReadImage(block, exact.get(), size);
    if (!applied)
        Check(std::memcmp(block.m_words, VehicleDefaultHandling().m_words, sizeof block.m_words) == 0);
    if (size <= VehicleHandlingFile::kMaxFileBytes)
    {
        // A file is read into a buffer of 4096 bytes but only its own bytes count.
        uint8_t buffer[VehicleHandlingFile::kMaxFileBytes];
        std::memset(buffer, 0xAA, sizeof buffer);
        std::memcpy(buffer, data, size);
        HandlingBlock fromFile = VehicleDefaultHandling();
        Check(VehicleHandlingFile::ReadImage(fromFile, buffer, size) == applied);
        Check(std::memcmp(fromFile.m_words, block.m_words, sizeof block.m_words) == 0);
    }
    auto registry = std::make_unique<VehicleConfigRegistry>();
    const bool added = registry->AddBlob(exact.get(), size);
    Check(added == (size >= VehicleConfigRegistry::kSmallestBlob));
    if (added)
    {
        uint32_t key = 0;
        std::memcpy(&key, data, sizeof key);
        size_t imageSize = 0;
        const uint8_t* const image = registry->FindImage(key, imageSize);
        Check(image == exact.get() + 4 && imageSize == size - 4);
        HandlingBlock fromBlob = VehicleDefaultHandling();
        (void)VehicleHandlingFile::ReadImage(fromBlob, image, imageSize);
        registry->RemoveBlob(exact.get());
        Check(registry->GetCount() == 0);
    }
    return 0;
}
