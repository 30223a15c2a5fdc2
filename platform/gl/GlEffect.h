#pragma once

#include "platform/effects/EffectPayloadEffect.h"
#include "platform/gl/GlDeviceLink.h"
#include "platform/gl/GlDrawContext.h"
#include "platform/gl/GlEffectProgram.h"
#include "platform/gl/GlProgramCache.h"

#include <memory>
#include <string>
#include <vector>

/// An effect on the OpenGL device. Techniques with the same texts (in this effect or any other)
/// share one program of the device's cache, linked the first time one of them begins a pass: so
/// loading an archive costs no compiling, and a session compiles only what it draws. Until then a
/// technique is valid when the device has what it requires; a program that fails to link makes
/// every technique of its texts invalid from then on. Each technique has a second, plain program
/// of the same texts without the alpha test, linked the first time a draw whose alpha test keeps
/// every fragment needs it. A pass makes the effect the draw context's program source: each draw
/// runs the technique's program for its alpha test. The pass sends the values set since the
/// technique's last pass to the program the states ask for now, and sets its textures on their
/// units through the draw context (which then owns those bindings, as Direct3D's device did);
/// CommitChanges sends what changed inside the pass. Values the other program has not had yet go
/// to it when a draw first runs it. Matrices go up transposed from the row-major values the
/// renderer holds.
class GlEffect final : public EffectPayloadEffect, private GlDrawProgramSource
{
public:
    GlEffect(std::shared_ptr<GlDeviceLink> link, std::shared_ptr<GlProgramCache> programs, GlDrawContext& draw,
             EffectPayload payload);
    ~GlEffect() override;

    /// Why technique `index` did not link ("" when it did or was never tried).
    const std::string& GetTechniqueLog(uint32_t index) const { return m_techniques[index].m_log; }

protected:
    bool IsTechniqueValid(uint32_t index) const override;
    bool IsTechniqueReady(uint32_t index) override;
    DeviceResult OnBeginPass(const ParameterMask& changed) override;
    void OnCommit(const ParameterMask& changed) override;
    void OnEndPass() override;
    uint32_t BindForDraw(bool alphaTested) override;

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
        GlEffectProgram m_program; ///< with the alpha test
        ELinkState m_plainState = ELinkState_NotTried;
        GlEffectProgram m_plainProgram;
        uint64_t m_userId = 0; ///< whose values the programs hold, once they hold this technique's
        /// Per fragment ending, the values set since that program last had them sent.
        ParameterMask m_unsent[EGlFragmentEnd_Count];
        std::string m_log;
    };

    /// Decides technique `index` when it can be: with `link`, linking its program when no
    /// technique did before; without, only from what the device and the cache already know.
    bool SettleTechnique(uint32_t index, bool link) const;
    /// The technique's program for that ending, linking the plain one when first asked for; the
    /// alpha-tested one when the plain one cannot link. `end` becomes the ending answered.
    const GlEffectProgram& ProgramFor(Technique& technique, EGlFragmentEnd& end);
    /// Restores the draw context's program (and source) as they were before the pass.
    void RestorePreviousProgram();
    /// Sets the textures of the marked texture parameters on their units (all of them with
    /// `all`), and the sampler states of effect-owned units.
    void BindTextures(const ParameterMask& changed, bool all);

    std::shared_ptr<GlDeviceLink> m_link;
    std::shared_ptr<GlProgramCache> m_programs;
    GlDrawContext& m_draw;   ///< only touched while m_link says the device lives
    /// Linked on first use, which const validation may trigger.
    mutable std::vector<Technique> m_techniques;
    uint32_t m_previousProgram = 0;   ///< the draw context's program before the pass
    GlDrawProgramSource* m_previousSource = nullptr; ///< and its program source
};
