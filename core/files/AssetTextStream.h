#pragma once

#include <fstream>
#include <istream>

/// A text input stream over the asset that the asset-kind service holds; only a ".x" asset opens.
class AssetTextStream
{
public:
    static constexpr int kTextAssetKind = 1; ///< the kind of a ".x" asset

    virtual ~AssetTextStream() = default;

    /// Opens the current asset as a text stream when the asset-kind service names a ".x" asset;
    /// true when the stream is neither failed nor bad.
    [[nodiscard]] virtual bool Open();
    virtual std::istream& Stream() { return m_stream; }

private:
    std::ifstream m_stream;
};
