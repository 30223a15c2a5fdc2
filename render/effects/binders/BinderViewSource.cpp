/*
 * Routes the binders' view queries through one process-wide pointer, falling back to a constant
 * default object while that pointer is null.
 */
#include "render/effects/binders/BinderViewSource.h"

namespace
{
const BinderViewSource g_defaultSource;
const BinderViewSource* g_installedSource = nullptr;
} // namespace

// A derived source that overrides only some of the queries keeps these neutral answers for the
// others.
Matrix44 BinderViewSource::GetWorldToScreen(uint32_t /*viewIndex*/) const
{
    return Matrix44::Identity();
}

Matrix44 BinderViewSource::GetCameraToScreen(uint32_t /*viewIndex*/) const
{
    return Matrix44::Identity();
}

Matrix44 BinderViewSource::GetCameraToWorld(uint32_t /*viewIndex*/) const
{
    return Matrix44::Identity();
}

void BinderViewSource::GetFogParams(uint32_t /*viewIndex*/, Vector4& params, Vector4& colour) const
{
    params = {0.0f, 0.0f, 0.0f, 0.0f};
    colour = {0.0f, 0.0f, 0.0f, 0.0f};
}

const BinderViewSource& BinderViewSource::Get()
{
    return g_installedSource != nullptr ? *g_installedSource : g_defaultSource;
}

void BinderViewSource::Install(const BinderViewSource* source)
{
    // Only the pointer is stored, so ownership stays with the caller.
    g_installedSource = source;
}
