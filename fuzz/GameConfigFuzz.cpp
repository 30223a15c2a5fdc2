// Fuzz target: the scan of a territory's game configuration, and the platform service taking
// its result. The scan must stay inside the bytes it is given, and every setting it yields must
// be one the game can use.
#include "fuzz/FuzzCheck.h"
#include "core/platform/GameConfigScan.h"
#include "core/platform/PlatformService.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const GameConfigScan scan = ScanGameConfig(data, size);
    Check(std::isfinite(scan.m_fontScale) && scan.m_fontScale >= GameConfigScan::kMinimumFontScale);
    Check(scan.m_hasFontScale || scan.m_fontScale == GameConfigScan::kDefaultFontScale);
    // The extra audio languages all count as the first extra.
    for (int language = ELanguage_Other2; language < ELanguage_Count; ++language)
        Check(!scan.m_audioLanguages[language]);
    if (scan.m_firstLanguage != GameConfigScan::kNoLanguage)
    {
        Check(IsLanguageNumber(scan.m_firstLanguage));
        Check(scan.m_textLanguages[scan.m_firstLanguage] || scan.m_audioLanguages[scan.m_firstLanguage]);
    }

    PlatformService platform;
    platform.ApplyGameConfig(&scan);
    Check(platform.IsTextLanguageAvailable(platform.TextLanguage()));
    Check(platform.IsAudioLanguageAvailable(platform.AudioLanguage()));
    Check(platform.IsDisplayAspectAvailable(EDisplayAspect_FourByThree));
    Check(platform.FontScale() == scan.m_fontScale);
    return 0;
}
