#pragma once

#include "core/files/AssetTextStreamKindQuery.h"

#include <string>
#include <string_view>

/// The kinds of asset told apart by the extension of their path.
enum EAssetKind : int
{
    EAssetKind_Other = 0,
    EAssetKind_TextModel = 1,    ///< ".x": the only kind read as a text stream
    EAssetKind_Qwc = 2,          ///< ".qwc"
    EAssetKind_Qwm = 3,          ///< ".qwm"
    EAssetKind_Packed = 4,       ///< ".mps", ".mpc" or ".mxb"
};

/// The asset kind of a path, from the extension after its last '.', without regard to case.
int AssetKindOfPath(std::string_view path);

/// Holds the path of one asset and its kind. Service 15, made with the Application; its slot
/// holds the AssetKindQuery interface, through which the asset text stream reads it.
class AssetKindService : public AssetKindQuery
{
public:
    AssetKindService() = default;
    ~AssetKindService() override = default;
    AssetKindService(const AssetKindService&) = delete;
    AssetKindService& operator=(const AssetKindService&) = delete;

    /// 0 until a path is set.
    int GetKind() const override { return m_kind; }
    /// A copy of the path.
    std::string GetPath() const override { return m_path; }
    /// Stores the path and takes its kind from its extension.
    virtual void SetPath(std::string_view path);

    /// The service in its table slot as this class (the slot holds the query interface); null
    /// while it does not exist or while another query stands in the slot.
    static AssetKindService* Get();

private:
    std::string m_path;
    int m_kind = EAssetKind_Other;
};
