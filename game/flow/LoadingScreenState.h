#pragma once

#include "core/app/views/ViewportUpdaterRenderer.h"
#include "core/text/TextRendererQuads.h"
#include "world/seams/LoadingScreen.h"

#include <array>
#include <cstdint>
#include <memory>

class ResidentArchiveLoader;

/// The loading picture with its spinner of 16 white dots and its caption (service 160): drawn by
/// the viewport updater while shown, not a state of the state tree. The spinner's dots shrink by
/// one unit per unit of distance along a wave that travels 16 units a second.
class LoadingScreenState final : public LoadingScreen, private ViewDrawHook
{
public:
    static constexpr const char* kPictureFile = "OVERLAYS\\LOADING.GFX";
    /// The texture group the picture's textures are filed under; its picture 0 is drawn tinted for
    /// the background and white for the dots.
    static constexpr uint32_t kTextureGroup = 35;
    /// The background's tint (red, green, blue).
    static constexpr float kBackgroundTint[3] = {0x14 / 255.0f, 0x1C / 255.0f, 0x24 / 255.0f};
    static constexpr int kDots = 16;
    static constexpr float kDotSize = 44.0f;
    static constexpr float kPhaseStep = 4.5f;
    static constexpr float kPhaseWrap = 36.0f;
    static constexpr float kUnitsPerSecond = 16.0f;
    static constexpr float kMaxPhaseAdvance = 2.0f;
    static constexpr float kVirtualWidth = 640.0f;
    static constexpr float kVirtualHeight = 480.0f;
    /// The dots' centres in a 640 by 480 screen, in drawing order.
    static constexpr std::array<std::array<float, 2>, kDots> kDotCentres = {{{319, 50},
                                                                             {372, 64},
                                                                             {417, 104},
                                                                             {447, 163},
                                                                             {458, 234},
                                                                             {447, 304},
                                                                             {417, 363},
                                                                             {372, 403},
                                                                             {319, 417},
                                                                             {267, 403},
                                                                             {222, 363},
                                                                             {192, 304},
                                                                             {181, 234},
                                                                             {192, 163},
                                                                             {222, 104},
                                                                             {267, 64}}};
    /// The generic texts of the usual and the alternative caption.
    static constexpr uint32_t kCaption = 3;
    static constexpr uint32_t kAlternativeCaption = 4;

    LoadingScreenState();
    /// Hides it, lets the picture go (in the renderer's immediate-unload mode).
    ~LoadingScreenState() override;

    void Show(bool alternativeCaption) override;
    void Hide() override;
    bool IsShown() const override { return m_shown; }

    /// Starts loading the picture file; a file that cannot be opened leaves the screen without a
    /// picture (the spinner and the caption still draw).
    void Load(const char* fileName);
    bool IsPictureLoaded() const;

    /// Advances the spinner by the milliseconds since the last draw and lays out its quads.
    void StepSpinner(uint32_t nowMs);
    float GetPhase() const { return m_phase; }
    void SetPhase(float phase) { m_phase = phase; }
    uint32_t GetCaptionId() const { return m_captionId; }
    const TextQuadBatch& GetSpinner() const { return m_spinner; }
    const TextQuadBatch& GetBackground() const { return m_background; }

private:
    void Draw(RenderView* view) override;

    std::unique_ptr<ResidentArchiveLoader> m_picture;
    TextQuadBatch m_background;
    TextQuadBatch m_spinner;
    float m_phase = 0.0f;
    uint32_t m_captionId = kCaption;
    uint32_t m_lastDrawMs = 0;
    bool m_shown = false;
};
