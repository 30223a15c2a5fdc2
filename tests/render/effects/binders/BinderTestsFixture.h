#pragma once

#include "tests/render/device/HandlePoolsTestDevice.h"

#include "platform/effects/EffectPayloadWriter.h"
#include "platform/null/NullGraphicsObject.h"
#include "render/effects/Effect.h"
#include "render/device/FrameArena.h"
#include "render/effects/RenderPacket.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

/// Kinds of effect parameter a test effect is given.
enum ETestParameter
{
    ETestParameter_Float,
    ETestParameter_Vector,
    ETestParameter_Matrix,
    ETestParameter_Bool,
    ETestParameter_Texture,
    ETestParameter_MatrixArray,
};

struct TestParameter
{
    std::string m_name;
    ETestParameter m_kind;
};

/// The first two rows of a matrix as the call log keeps them (its first eight values).
inline std::vector<double> FirstRows(const Matrix44& m)
{
    std::vector<double> values;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 4; ++column)
            values.push_back(m.m_rows[row][column]);
    return values;
}

/// A matrix whose sixteen elements all differ, so that a transpose shows.
inline Matrix44 Distinct(float base)
{
    Matrix44 m;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m.m_rows[row][column] = base + float(row * 4 + column);
    return m;
}

/// The render device on the null backend, a fresh frame arena and packet ids, and effects made
/// from payloads with chosen parameters; the values the code under test sets are read back from
/// the null device's call log by parameter name.
class EffectTest : public GpuDeviceTest
{
protected:
    EffectTest()
    {
        FrameArena::Instance().Reset();
        ResetRenderPacketIds();
    }

    /// A one-technique effect with the parameters, made on the null device.
    std::unique_ptr<Effect> MakeEffect(const std::vector<TestParameter>& parameters, EffectKey key = {})
    {
        EffectPayloadWriter writer;
        uint8_t unit = 0;
        for (const TestParameter& parameter : parameters)
        {
            switch (parameter.m_kind)
            {
            case ETestParameter_Float:
                writer.AddFloat(parameter.m_name, 0.0f);
                break;
            case ETestParameter_Vector:
                writer.AddVector(parameter.m_name, std::array<float, 4>{});
                break;
            case ETestParameter_Matrix:
                writer.AddMatrix(parameter.m_name, std::array<float, 16>{});
                break;
            case ETestParameter_Bool:
                writer.AddBool(parameter.m_name, false);
                break;
            case ETestParameter_Texture:
                writer.AddTexture(parameter.m_name, EParameterType_Texture2D, unit++);
                break;
            case ETestParameter_MatrixArray:
                writer.AddMatrixArray(parameter.m_name, 4);
                break;
            }
        }
        writer.AddTechnique("t_30", "void main() {}", "void main() {}");
        const std::vector<uint8_t> bytes = writer.Write();
        auto effect = std::make_unique<Effect>(key);
        EXPECT_TRUE(effect->CreateFromCompiled(Device().GetResourceFactory(), bytes.data(), uint32_t(bytes.size())));
        Log().Clear();
        return effect;
    }

    /// The values of every SetEffectValue call on the named parameter, oldest first.
    std::vector<std::vector<double>> ValuesSet(const Effect& effect, std::string_view name)
    {
        const EffectHandle handle = effect.GetDeviceEffect()->GetParameterByName(name);
        std::vector<std::vector<double>> values;
        for (const RecordedCall& call : Log().Filter(EGraphicsCall_SetEffectValue))
        {
            if (handle.IsValid() && call.m_object == GetNullObjectId(effect.GetDeviceEffect()) &&
                call.Word(0) == handle.m_value)
                values.emplace_back(call.m_arguments.begin() + 2, call.m_arguments.begin() + call.m_argumentCount);
        }
        return values;
    }

    /// The values the last SetEffectValue call on the named parameter set; empty when none did.
    std::vector<double> LastValue(const Effect& effect, std::string_view name)
    {
        const std::vector<std::vector<double>> values = ValuesSet(effect, name);
        return values.empty() ? std::vector<double>{} : values.back();
    }

    /// The texture ids every SetEffectTexture call on the named parameter bound.
    std::vector<uint32_t> TexturesSet(const Effect& effect, std::string_view name)
    {
        const EffectHandle handle = effect.GetDeviceEffect()->GetParameterByName(name);
        std::vector<uint32_t> textures;
        for (const RecordedCall& call : Log().Filter(EGraphicsCall_SetEffectTexture))
        {
            if (call.m_object == GetNullObjectId(effect.GetDeviceEffect()) && call.Word(0) == handle.m_value)
                textures.push_back(call.Word(1));
        }
        return textures;
    }

    /// A packet with the components, from the frame arena.
    static RenderPacket& Packet(uint32_t mask)
    {
        RenderPacket* const packet = AllocPacket(mask, nullptr, 0);
        EXPECT_NE(packet, nullptr);
        return *packet;
    }
};
