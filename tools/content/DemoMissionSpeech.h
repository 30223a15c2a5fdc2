#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The spoken line On foot streams once its tutorial box is read: a music-format track of a voice-like
// tone, "LANG:ONFOOT.XA" in every language folder, its subtitles "ONFOOT.SBN" (one line over the
// whole track) and their texts "LANG:ONFOOT.TXT".
namespace DemoMissionSpeech
{
/// The name the mission's PLAY_STREAMED_AUDIO gives ("LANG:" + name + ".XA").
inline constexpr const char* kOnFootTrackPath = "LANG:ONFOOT.XA";
inline constexpr const char* kOnFootTrackGamePath = "ONFOOT.XA";
inline constexpr const char* kOnFootSubtitlePath = "ONFOOT.SBN";
inline constexpr const char* kOnFootTextGamePath = "ONFOOT.TXT";
/// How long the line lasts, in seconds, and the words its subtitle shows.
inline constexpr uint32_t kOnFootLineSeconds = 3;
inline constexpr const char16_t* kOnFootLine = u"Control: out you get. Show him the pistol and let him drive off.";

/// The line as a music file ("XA30", IMA ADPCM, stereo).
bool BuildOnFootTrack(std::vector<uint8_t>& out, std::string& error);
/// Its subtitle file: one centred line from the start to the end of the track.
bool BuildOnFootSubtitles(std::vector<uint8_t>& out, std::string& error);
/// The subtitle's text table: string 0 is the line.
bool BuildOnFootTexts(std::vector<uint8_t>& out, std::string& error);
} // namespace DemoMissionSpeech
