#pragma once

class InputContext;

/// Fills an input context: made by object type when the context is initialised, it binds the
/// context's actions to inputs. Deleted with DeleteObject by the context.
class InputDescriber
{
public:
    virtual ~InputDescriber() = default;

    /// Binds the context's actions; `player` is the domain given to InputContext::Init.
    virtual void Describe(InputContext* context, int player) = 0;
};
