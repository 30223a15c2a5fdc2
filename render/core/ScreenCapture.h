#pragma once

#include <cstdint>

class DeviceSurface;
class ScreenCapture;
class SharedTextureTable;

/// The listener that draws into the capture texture each frame while render mode 1 holds (a movie
/// player's frame upload).
class ScreenCaptureListener
{
public:
    virtual ~ScreenCaptureListener() = default;
    virtual void OnCaptureFrame(ScreenCapture& capture) = 0;
};

/// What the first GetTexture caller describes of the picture it will put in the capture.
struct ScreenCaptureDescriptor
{
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_bitsPerPixel = 0;
    uint32_t m_format = 0;
    uint32_t m_size = 0;
};

/// The off-screen picture behind render mode 1, drawn through the reserved handle 0xFFFE0000.
/// The texture itself (1024 x 512 X8R8G8B8, one level, the shared texture table's capture slot)
/// is made on the first GetTexture once the table exists; until then GetTexture answers null.
class ScreenCapture
{
public:
    /// The render handle that draws the capture texture.
    static constexpr uint32_t kHandle = 0xFFFE0000u;
    static constexpr uint32_t kTextureWidth = 1024;    ///< texels
    static constexpr uint32_t kTextureHeight = 512;    ///< texels
    static constexpr uint32_t kUnsetUserWord = 0xFFFFFFFFu;

    ScreenCapture() = default;
    virtual ~ScreenCapture();
    ScreenCapture(const ScreenCapture&) = delete;
    ScreenCapture& operator=(const ScreenCapture&) = delete;

    /// The table whose capture slot holds the texture (the renderer's state's).
    void SetTextureTable(SharedTextureTable* table) { m_table = table; }
    void SetListener(ScreenCaptureListener* listener) { m_listener = listener; }
    ScreenCaptureListener* GetListener() const { return m_listener; }
    /// Keeps the first caller's descriptor; answers the texture's top-level surface, making the
    /// texture on first use; null while it cannot be made.
    DeviceSurface* GetTexture(const ScreenCaptureDescriptor& descriptor);
    /// Gives the surface and the texture back (the renderer's shutdown); the next GetTexture
    /// makes them again.
    void ReleaseTexture();
    /// kHandle once the texture exists, else 0.
    uint32_t GetHandle() const { return m_textureExists ? kHandle : 0; }
    /// Calls the listener with the capture, when one is set.
    void Notify();
    void SetUserWord(uint32_t word) { m_userWord = word; }
    uint32_t GetUserWord() const { return m_userWord; }
    /// True while the capture texture exists and the device reports it busy (a level locked).
    bool IsBusy() const;
    const ScreenCaptureDescriptor& GetDescriptor() const { return m_descriptor; }

private:
    uint32_t m_userWord = kUnsetUserWord;
    ScreenCaptureListener* m_listener = nullptr;
    ScreenCaptureDescriptor m_descriptor;
    bool m_descriptorTaken = false;
    bool m_textureExists = false;
    SharedTextureTable* m_table = nullptr;
    DeviceSurface* m_surface = nullptr;   ///< one reference, held while the texture exists
};
