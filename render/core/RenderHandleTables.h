#pragma once

#include <cstddef>
#include <cstdint>

/// One material of a material list: bytes 0-27 lie as in the classified model material record (the
/// mask and flag bytes first, the state bytes at 4-7, the record's words from byte 8 on, so that
/// code reading the record by byte offset finds what it expects), and the texture it draws after them.
struct RenderMaterial
{
    uint8_t m_mask0 = 0;         ///< the record's first byte (the environment map binder reads bit 0)
    uint8_t m_mask1 = 0;         ///< the second mask byte (see ModelMaterialRecord)
    uint8_t m_byte2 = 0;         ///< meaning not known; copied as the model stores it
    uint8_t m_flagByte = 0;      ///< the material flag byte
    uint8_t m_renderBin = 0;     ///< the fifth byte
    uint8_t m_blendMode = 0;
    uint8_t m_renderFlags = 0;
    uint8_t m_stateByte7 = 0;    ///< the model material's byte 7 (byte 2 before the adjustment; meaning not known)
    uint8_t m_shading[20] = {};  ///< bytes 8-27 of the record: colours, shader selection, sort value, flag word
    uint32_t m_texture = 0;      ///< texture handle of the texture pool or registry key
};
static_assert(sizeof(RenderMaterial) == 32, "a material is the 28-byte record and its texture");
static_assert(offsetof(RenderMaterial, m_renderBin) == 4 && offsetof(RenderMaterial, m_shading) == 8 &&
                  offsetof(RenderMaterial, m_texture) == 28,
              "the record's bytes keep their offsets");

/// A list of materials; entry i answers material i modulo the count.
struct RenderMaterialList
{
    /// Flag bit of a list whose materials are the frames of an animation played at its own rate.
    static constexpr uint32_t kFlagAnimated = 0x1;

    RenderMaterial* m_materials = nullptr;
    uint32_t m_count = 0;
    uint32_t m_flags = 0;   ///< the model data's list flags

    /// Null for an empty list (no entry to wrap onto).
    RenderMaterial* GetEntry(uint32_t index) const
    {
        if (m_materials == nullptr || m_count == 0)
            return nullptr;
        return &m_materials[index % m_count];
    }
};

/// What the renderer reads of one submodel: its bounding box corners and the user byte.
struct RenderSubmodel
{
    float m_boxCorners[8][4] = {};   ///< eight points (x, y, z, w)
    uint8_t m_userByte = 0;
};

/// A render container as the handle tables see it: its id, whether it may be drawn from, its
/// submodels and material lists. Model and buffer containers implement it.
class RenderContainer
{
public:
    virtual ~RenderContainer() = default;

    uint16_t GetId() const { return m_id; }
    void SetId(uint16_t id) { m_id = id; }
    bool IsReady() const { return m_ready; }
    void SetReady(bool ready) { m_ready = ready; }

    virtual uint32_t GetSubmodelCount() const { return 0; }
    virtual RenderSubmodel* GetSubmodel(uint32_t /*index*/) { return nullptr; }
    /// Null unless the container's textures are attached and the index is below its list count.
    virtual RenderMaterialList* GetMaterialList(uint32_t /*index*/) { return nullptr; }

private:
    uint16_t m_id = 0;
    bool m_ready = true;
};

/// Finds a texture registered under a key (texture category of the resource registry).
class RenderTextureLookup
{
public:
    virtual ~RenderTextureLookup() = default;
    /// The texture's handle; false when no texture is registered under the key.
    virtual bool FindTexture(uint64_t key, uint32_t& texture) = 0;
};

/// Render handles: the high 16 bits name a container, the low 16 bits an index inside it.
namespace RenderHandle
{
inline constexpr uint32_t kEnvironmentContainer = 0x0800;
inline constexpr uint32_t kDynamicVertexContainer = 0x0801;
inline constexpr uint32_t kDynamicIndexContainer = 0x0802;
inline constexpr uint32_t kSpecialListF00D = 0xF00D;
inline constexpr uint32_t kSpecialListFFFC = 0xFFFC;
inline constexpr uint32_t kScreenCapture = 0xFFFE;
inline constexpr uint32_t kBinOnly = 0xFFFF;
/// The key of the default white material list.
inline constexpr uint32_t kDefaultListKey = 0xFFFF0000u;
/// The render bin of the screen capture's material.
inline constexpr uint8_t kScreenCaptureBin = 72;
/// The bin, blend mode and flag word of a material made for a bare texture key.
inline constexpr uint8_t kTextureKeyBin = 27;
inline constexpr uint8_t kTextureKeyBlendMode = 0;
inline constexpr uint8_t kTextureKeyFlags = 0x10;

constexpr uint32_t High(uint32_t handle) { return handle >> 16; }
constexpr uint32_t Low(uint32_t handle) { return handle & 0xFFFFu; }
}
