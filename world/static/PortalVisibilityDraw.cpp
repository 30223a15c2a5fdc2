#include "world/static/PortalVisibility.h"

void PortalVisibility::FillLevelRanges()
{
}

void PortalVisibility::Draw(const Matrix44&, RenderView&)
{
}
