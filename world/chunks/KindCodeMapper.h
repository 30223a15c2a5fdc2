#pragma once

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include <cstdint>

/// Service 69: maps the kind codes the level data carries onto the codes the vehicles and the level
/// start use. Made by the level start.
class KindCodeMapper
{
public:
    virtual ~KindCodeMapper() = default;
    /// The same as DefaultCode.
    virtual int32_t GetDefaultCode() const { return DefaultCode(); }
    /// The code every unmapped kind gets mapped from: 2.
    virtual int32_t DefaultCode() const { return 2; }
    /// MapCode of DefaultCode applied to nothing: 1.
    virtual int32_t MapDefault(int32_t unused) const
    {
        (void)unused;
        return MapCode(DefaultCode());
    }
    /// 1 to 2, 3 to 4, 4 to 3, 5 to 8, 6 to 5, 7 to 6, 8 to 7; every other code to 1.
    virtual int32_t MapCode(int32_t code) const;
};

TAMSOL_SERVICE_TYPE(EService_KindCodeMapper, KindCodeMapper);
