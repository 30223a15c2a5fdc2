/*
 * Turns graphics calls into compact numeric records and renders them as text on demand. Both
 * Record overloads end in the span version, which bumps a per-operation counter and appends to the
 * call list. Filter and GetTexts read that list, while Count reads the counters, so the two can
 * differ once old calls have been trimmed.
 */
#include "platform/null/RecordingCallLog.h"

#include <cmath>
#include <cstdio>

namespace
{
// Indexed directly by EGraphicsCall, so the order must match the enum exactly. An entry left out
// would shift the later names and leave a null pointer at the end.
constexpr const char* kCallNames[EGraphicsCall_Count] = {
    "ProbeDevice",
    "CreateDevice",
    "TestCooperativeLevel",
    "Reset",
    "Present",
    "SetGammaRamp",
    "BeginScene",
    "EndScene",
    "Clear",
    "SetViewport",
    "SetRenderTarget",
    "SetDepthStencilSurface",
    "StretchRect",
    "SetClipPlane",
    "SetRenderState",
    "SetSamplerState",
    "SetTextureStageState",
    "SetTexture",
    "SetStreamSource",
    "SetIndices",
    "SetVertexDeclaration",
    "DrawPrimitive",
    "DrawIndexedPrimitive",
    "CreateVertexBuffer",
    "CreateIndexBuffer",
    "CreateTexture",
    "CreateCubeTexture",
    "CreateDepthStencilSurface",
    "CreateVertexDeclaration",
    "CreateOcclusionQuery",
    "CreateEffect",
    "Lock",
    "Unlock",
    "LockRect",
    "UnlockRect",
    "Issue",
    "GetData",
    "Destroy",
    "SetEffectValue",
    "SetEffectTexture",
    "SetTechnique",
    "BeginEffect",
    "BeginPass",
    "CommitChanges",
    "EndPass",
    "EndEffect",
};

std::string FormatNumber(double value)
{
    char text[32];
    // Whole numbers print as integers because %g keeps six significant digits: 1048576 would come
    // out as 1.04858e+06. The 1e15 limit keeps the cast within long long and sends infinity to %g;
    // NaN fails the equality and goes there too.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    else
        std::snprintf(text, sizeof text, "%g", value);
    return text;
}
}

uint32_t RecordedCall::Word(size_t index) const
{
    if (index >= m_argumentCount)
        return 0;
    const double value = m_arguments[index];
    // Converting a negative double straight to an unsigned type is undefined, so it goes through
    // int64_t and wraps: -1 becomes 0xFFFFFFFF.
    return value < 0 ? static_cast<uint32_t>(static_cast<int64_t>(value)) : static_cast<uint32_t>(value);
}

std::string RecordedCall::ToText() const
{
    std::string text = RecordingCallLog::GetCallName(m_call);
    text += '(';
    bool first = true;
    if (m_object != 0)
    {
        text += '#' + std::to_string(m_object);
        first = false;
    }
    for (size_t i = 0; i < m_argumentCount; ++i)
    {
        if (!first)
            text += ',';
        text += FormatNumber(m_arguments[i]);
        first = false;
    }
    text += ')';
    if (m_result != kDeviceOk)
    {
        text += '=';
        text += DescribeDeviceResult(m_result);
    }
    return text;
}

void RecordingCallLog::Record(EGraphicsCall call, uint32_t object, std::initializer_list<double> arguments,
                              DeviceResult result)
{
    // Building the span explicitly selects the other overload.
    Record(call, object, std::span<const double>(arguments.begin(), arguments.size()), result);
}

void RecordingCallLog::Record(EGraphicsCall call, uint32_t object, std::span<const double> arguments,
                              DeviceResult result)
{
    RecordedCall recorded;
    recorded.m_call = call;
    recorded.m_object = object;
    recorded.m_result = result;
    for (double argument : arguments)
    {
        // Arguments past the tenth are dropped silently; the call itself is still logged and
        // counted.
        if (recorded.m_argumentCount == RecordedCall::kMaxArguments)
            break;
        recorded.m_arguments[recorded.m_argumentCount++] = argument;
    }
    ++m_counts[call];
    // Dropping half at once keeps the costly front erase rare. With a limit of 100, the 101st call
    // erases 51 records, leaving 49, and the push makes 50.
    if (m_calls.size() >= m_keptCalls)
        m_calls.erase(m_calls.begin(), m_calls.begin() + std::ptrdiff_t(m_calls.size() / 2 + 1));
    m_calls.push_back(recorded);
}

size_t RecordingCallLog::Count(EGraphicsCall call) const
{
    // Count itself is a valid index here, since m_counts has one slot more than there are
    // operations.
    return call <= EGraphicsCall_Count ? m_counts[call] : 0;
}

std::vector<RecordedCall> RecordingCallLog::Filter(EGraphicsCall call) const
{
    std::vector<RecordedCall> calls;
    for (const RecordedCall& recorded : m_calls)
        if (recorded.m_call == call)
            calls.push_back(recorded);
    return calls;
}

std::vector<std::string> RecordingCallLog::GetTexts() const
{
    std::vector<std::string> texts;
    texts.reserve(m_calls.size());
    for (const RecordedCall& recorded : m_calls)
        texts.push_back(recorded.ToText());
    return texts;
}

std::vector<std::string> RecordingCallLog::GetTexts(EGraphicsCall call) const
{
    std::vector<std::string> texts;
    for (const RecordedCall& recorded : m_calls)
        if (recorded.m_call == call)
            texts.push_back(recorded.ToText());
    return texts;
}

const char* RecordingCallLog::GetCallName(EGraphicsCall call)
{
    return call < EGraphicsCall_Count ? kCallNames[call] : "Unknown";
}
