#pragma once

#include <cstdint>

class ScreenCapture;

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
/// The texture itself (1024 x 512 X8R8G8B8, one level, a shared texture slot) is made on the
/// first GetTexture once the shared texture table exists; until then GetTexture answers null.
class ScreenCapture
{
public:
    /// The render handle that draws the capture texture.
    static constexpr uint32_t kHandle = 0xFFFE0000u;
    static constexpr uint32_t kTextureWidth = 1024;    ///< texels
    static constexpr uint32_t kTextureHeight = 512;    ///< texels
    static constexpr uint32_t kUnsetUserWord = 0xFFFFFFFFu;

    virtual ~ScreenCapture() = default;

    void SetListener(ScreenCaptureListener* listener) { m_listener = listener; }
    ScreenCaptureListener* GetListener() const { return m_listener; }
    /// Keeps the first caller's descriptor; answers the texture surface (none yet, see above).
    void* GetTexture(const ScreenCaptureDescriptor& descriptor);
    /// kHandle once the texture exists, else 0.
    uint32_t GetHandle() const { return m_textureExists ? kHandle : 0; }
    /// Calls the listener with the capture, when one is set.
    void Notify();
    void SetUserWord(uint32_t word) { m_userWord = word; }
    uint32_t GetUserWord() const { return m_userWord; }
    /// True while the capture texture is in use by the device.
    virtual bool IsBusy() const { return false; }
    const ScreenCaptureDescriptor& GetDescriptor() const { return m_descriptor; }

private:
    uint32_t m_userWord = kUnsetUserWord;
    ScreenCaptureListener* m_listener = nullptr;
    ScreenCaptureDescriptor m_descriptor;
    bool m_descriptorTaken = false;
    bool m_textureExists = false;
};
