#pragma once

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"

#include <cstdint>

/// The channel through which menu widgets ask the game for values. Service 82. A query sets its
/// answer to the default, posts its text on the event dispatcher (synchronously) and returns the
/// answer as the listeners left it; a listener that knows the query's name answers through the
/// Set operations before the post returns. Answers stay valid until the next query of their form.
class GuiQueryChannel
{
public:
    /// A text answer: a wide text or a narrow one (the other null), or neither.
    struct TextPair
    {
        const char16_t* m_wide = nullptr;
        const char* m_narrow = nullptr;
    };
    struct Quad
    {
        int32_t m_values[4] = {};
    };
    struct FloatPair
    {
        float m_first = 0.0f;
        float m_second = 0.0f;
    };

    virtual ~GuiQueryChannel() = default;
    virtual void Initialise() {}

    virtual TextPair QueryPair(const char* text);
    virtual int32_t QueryInt(int32_t defaultAnswer, const char* text);
    virtual Quad QueryQuad(const char* text);
    virtual int32_t GetInt() const { return m_int; }
    virtual FloatPair QueryFloatPair(const char* text);

    virtual void SetState(int32_t value) { m_int = value; }
    virtual void SetText(const char16_t* text) { m_pair = {text, nullptr}; }
    virtual void SetNarrowText(const char* text) { m_pair = {nullptr, text}; }
    virtual void SetQuad(int32_t a, int32_t b, int32_t c, int32_t d) { m_quad = {{a, b, c, d}}; }
    /// The fourth value keeps what it holds.
    virtual void SetTriple(int32_t a, int32_t b, int32_t c);
    virtual void SetDouble(int32_t a, int32_t b);
    virtual void SetInt(int32_t a) { m_quad.m_values[0] = a; }
    virtual void SetFloatPair(float a, float b) { m_floats = {a, b}; }
    virtual void SetFloat(float a) { m_floats.m_first = a; }

private:
    /// Posts a query string of a layout (32 bytes, perhaps unterminated).
    static void PostQuery(const char* text);

    int32_t m_int = 0;
    TextPair m_pair;
    Quad m_quad;
    FloatPair m_floats;
};

TAMSOL_SERVICE_TYPE(EService_GuiQueryChannel, GuiQueryChannel);
