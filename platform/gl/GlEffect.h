#pragma once

#include "platform/EffectPayloadEffect.h"
#include "platform/gl/GlDeviceLink.h"
#include "platform/gl/GlEffectProgram.h"

#include <memory>
#include <string>
#include <vector>

class GlDrawContext;

/// An effect on the OpenGL device. Each technique's program is compiled and linked the first
/// time the technique is validated or begun, so loading an archive costs no compiling. A pass
/// makes its program the draw context's, sends the values set since the technique's last pass,
/// and sets its textures on their units through the draw context (which then owns those
/// bindings, as Direct3D's device did); CommitChanges sends what changed inside the pass.
/// Matrices go up transposed from the row-major values the renderer holds.
class GlEffect final : public EffectPayloadEffect
{
public:
    GlEffect(std::shared_ptr<GlDeviceLink> link, GlDrawContext& draw, EffectPayload payload);
    ~GlEffect() override;

    /// Why technique `index` did not link ("" when it did or was never tried).
    const std::string& GetTechniqueLog(uint32_t index) const { return m_techniques[index].m_log; }

protected:
    bool IsTechniqueValid(uint32_t index) const override;
    DeviceResult OnBeginPass(const ParameterMask& changed) override;
    void OnCommit(const ParameterMask& changed) override;
    void OnEndPass() override;

private:
    enum ELinkState
    {
        ELinkState_NotTried,
        ELinkState_Linked,
        ELinkState_Failed,
    };

    struct Technique
    {
        ELinkState m_state = ELinkState_NotTried;
        GlEffectProgram m_program;
        std::string m_log;
    };

    /// Sets the textures of the marked texture parameters on their units (all of them with
    /// `all`), and the sampler states of effect-owned units.
    void BindTextures(const ParameterMask& changed, bool all);

    std::shared_ptr<GlDeviceLink> m_link;
    GlDrawContext& m_draw;   ///< only touched while m_link says the device lives
    /// Linked on first use, which const validation may trigger.
    mutable std::vector<Technique> m_techniques;
    uint32_t m_previousProgram = 0;   ///< the draw context's program before the pass
};
