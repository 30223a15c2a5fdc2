// Fuzz target: bytes as an "AIDX" clip index attached to the clip library. An index is taken only
// when its count fits the entry and its keys strictly rise; then every key is found at its own entry
// and keys between them are not found.
#include "characters/animation/AnimationClipLibrary.h"
#include "core/files/DataFileReport.h"
#include "fuzz/FuzzCheck.h"

#include <vector>

namespace
{
void Quiet(const char*)
{
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    SetDataReportHook(&Quiet);
    const std::vector<uint8_t> bytes(data, data + size);
    AnimationClipLibrary library;
    const bool accepted = library.AttachData(bytes.data(), uint32_t(bytes.size()));
    Check(accepted == (AnimationClipLibrary::CheckIndex(bytes.data(), uint32_t(bytes.size())) == nullptr));
    Check(accepted || library.GetEntryCount() == 0);
    Check(4 + 12 * uint64_t(library.GetEntryCount()) <= bytes.size() || library.GetEntryCount() == 0);
    for (uint32_t i = 0; i < library.GetEntryCount(); ++i)
    {
        const NameKey key = library.GetEntryKey(i);
        Check(library.FindEntry(key) == int32_t(i));
        Check(library.GetClip(i).IsNull());
        if (key + 1 != 0 && (i + 1 == library.GetEntryCount() || library.GetEntryKey(i + 1) != key + 1))
            Check(library.FindEntry(key + 1) == AnimationClipLibrary::kNoEntry);
    }
    library.DetachChunk();
    return 0;
}
