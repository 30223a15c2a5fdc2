#pragma once

#include "characters/animation/CharacterClipSource.h"
#include "tools/content/AnimationDataWriter.h"

#include <cstdint>
#include <string>
#include <vector>

/// The demo's animation packages, one per era: the characters' 22-bone skeleton, the clip index of
/// every clip name the character clip tables give, and two clip sets: 1 (on foot, pinned) and 2
/// (weapons and seats). Clips are computed from a few motions.
namespace DemoAnimationData
{
inline constexpr const char* kThenPath = "Cities\\Demo\\Then\\Animations.sp";
inline constexpr const char* kNowPath = "Cities\\Demo\\Now\\Animations_now.sp";
/// The clip sets' ids (their asset ids in the package).
inline constexpr uint16_t kOnFootSet = CharacterClipSource::kOnFootClipSet;
inline constexpr uint16_t kWeaponsAndSeatsSet = CharacterClipSource::kWeaponsAndSeatsClipSet;
inline constexpr uint32_t kBoneCount = 22;
inline constexpr uint32_t kHeadBone = 20;
/// Root speeds of the walk, jog and run cycles (m/s).
/// How far the seated clips lower the pelvis below its standing height: a seated character's root
/// (its seat point) lies this much nearer its hips.
inline constexpr float kSeatedPelvisDrop = 0.7f;
inline constexpr float kWalkSpeed = 1.4f;
inline constexpr float kJogSpeed = 3.2f;
inline constexpr float kRunSpeed = 5.6f;

AnimationDataWriter::SkeletonSource Skeleton();
/// The era's clip names (era 0 Then, 1 Now), each once, in source order.
std::vector<std::string> ClipNames(int era);
/// The set a clip name belongs to.
uint16_t SetOf(const std::string& name);
/// The clip of a name; false when no motion makes it.
bool MakeClip(const std::string& name, AnimationDataWriter::ClipSource& clip, std::string& error);
/// The entries of the era's package: the skeletons, the clip index, and the two sets in id order.
struct PackageEntries
{
    std::vector<uint8_t> m_skeletons;
    std::vector<uint8_t> m_index;
    std::vector<uint8_t> m_sets[2];
};
bool BuildEntries(int era, PackageEntries& out, std::string& error);
/// The era's package.
bool BuildPackage(int era, std::vector<uint8_t>& out, std::string& error);
bool BuildThenPackage(std::vector<uint8_t>& out, std::string& error);
bool BuildNowPackage(std::vector<uint8_t>& out, std::string& error);
} // namespace DemoAnimationData
