#pragma once

#include <string>

/// What the asset text stream needs of the asset-kind service: the kind and the path of the
/// asset it holds. The asset-kind service is registered under this interface.
class AssetKindQuery
{
public:
    virtual ~AssetKindQuery() = default;

    /// 1 for a ".x" asset (the only kind read as text), others for the rest.
    virtual int GetKind() const = 0;
    virtual std::string GetPath() const = 0;
};
