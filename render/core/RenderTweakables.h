#pragma once

#include <cstdint>

/// One named integer setting of the renderer. Readers scale the value themselves (often value /
/// maximum); the limits are advisory and never enforced on a store.
struct RendererTweakableRecord
{
    static constexpr int kNameSize = 512;   ///< bytes, zero-padded

    char m_name[kNameSize] = {};
    int32_t m_maximum = 100;
    int32_t m_minimum = 0;
    int32_t m_value = 50;
};

/// The list-and-edit interface of the renderer's named settings; a developer tool may walk it.
/// Every operation tolerates an index past the table: reads answer 0 (or null), stores do nothing.
class RendererTweakables
{
public:
    virtual ~RendererTweakables() = default;

    virtual int32_t GetCount() const = 0;
    virtual const RendererTweakableRecord* GetRecord(int32_t index) const = 0;
    virtual int32_t GetMinimum(int32_t index) const = 0;
    virtual int32_t GetMaximum(int32_t index) const = 0;
    virtual int32_t GetValue(int32_t index) const = 0;
    virtual void SetValue(int32_t index, int32_t value) = 0;
};

/// Indices of the settings that other parts of the renderer read.
enum ERendererTweakable : int32_t
{
    ERendererTweakable_UseDrawUpCalls = 0,
    ERendererTweakable_FullBrightBrightness = 1,
    ERendererTweakable_AmbientIntensity = 2,
    ERendererTweakable_UseHighLodForLowLodStatics = 6,
    ERendererTweakable_AmbientBias = 7,
    ERendererTweakable_GlowThresholdRed = 9,
    ERendererTweakable_GlowThresholdGreen = 10,
    ERendererTweakable_GlowThresholdBlue = 11,
    ERendererTweakable_GlowPostProcessMultiply = 12,
    ERendererTweakable_GlowFilterPassCount = 13,
    ERendererTweakable_GlowPerPassBlend = 14,
    ERendererTweakable_GlowFilterInitialRadius = 15,
    ERendererTweakable_GlowFilterRadiusIncrement = 16,
    ERendererTweakable_GlowFinalBlend = 17,
    ERendererTweakable_GlowInitialCopyRadius = 18,
    ERendererTweakable_SoftShadows = 19,
    ERendererTweakable_EnableShadowCulling = 20,
    ERendererTweakable_TripAmount = 21,
    ERendererTweakable_RoadShineRed = 26,
    ERendererTweakable_RoadShineGreen = 27,
    ERendererTweakable_RoadShineBlue = 28,
    ERendererTweakable_DrawUntextured = 40,
    ERendererTweakable_FogStart = 46,
    ERendererTweakable_FogEnd = 47,
    ERendererTweakable_FogClamp = 48,
    ERendererTweakable_NightEmissive = 57,
    ERendererTweakable_Count = 77,
};

/// The process-wide table of the 77 settings. Until FillDefaults runs every record is unnamed with
/// limits 0-100 and value 50; the renderer state's initialisation fills the real rows.
class RendererTweakableTable final : public RendererTweakables
{
public:
    /// The one table of the process.
    static RendererTweakableTable& Instance();

    /// Writes every row's name, limits and starting value.
    void FillDefaults();

    int32_t GetCount() const override { return ERendererTweakable_Count; }
    const RendererTweakableRecord* GetRecord(int32_t index) const override;
    int32_t GetMinimum(int32_t index) const override;
    int32_t GetMaximum(int32_t index) const override;
    int32_t GetValue(int32_t index) const override;
    void SetValue(int32_t index, int32_t value) override;

private:
    static bool IsIndex(int32_t index) { return index >= 0 && index < ERendererTweakable_Count; }

    RendererTweakableRecord m_records[ERendererTweakable_Count];
};
