/*
 * Passes the movie flag and the playback state by address to the renderer's parameter block, the
 * flag narrowed to one byte first.
 */
#include "game/flow/FlowRenderParameters.h"

#include "render/core/RenderParameters.h"

void SetMoviePlayingParameter(int32_t playing)
{
    const auto byte = uint8_t(playing);
    GetRenderParameterBlock().SetRenderParameter(ERenderParameter_MoviePlaying, &byte);
}

void SetVideoPlaybackParameter(int32_t state)
{
    GetRenderParameterBlock().SetRenderParameter(ERenderParameter_VideoPlaybackState, &state);
}
