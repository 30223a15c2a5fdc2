#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// The demo's sounds: one table of generated tones and noise, written as the bank file
// "AUDIO:SOUNDS\SOUND.GSD" (banks 0 to 4, the races' bank 6, and the radio's blips in banks 7 to
// 12), the game's sound rules "SOUNDS\GAMEDATA.DAT", the streamed bank of vehicle 11's asset, and
// the streamed speech bank of the audio package.
namespace DemoSoundData
{
inline constexpr const char* kBankFilePath = "AUDIO:SOUNDS\\SOUND.GSD";
/// The bank file below each audio language's folder.
inline constexpr const char* kBankFileGamePath = "SOUNDS\\SOUND.GSD";
inline constexpr const char* kGameDataPath = "SOUNDS\\GAMEDATA.DAT";
/// The characters' phrase file below each audio language's folder.
inline constexpr const char* kPhraseFilePath = "AUDIO:SOUNDS\\CHRSOUND.DAT";
inline constexpr const char* kPhraseFileGamePath = "SOUNDS\\CHRSOUND.DAT";
/// The vehicle sound file both levels name.
inline constexpr const char* kVehicleSoundPath = "Cities\\Demo\\Vehicles.vb";

/// The banks: 0 the front end, 1 resident in play, 2 the past era's, 3 the present era's.
inline constexpr int kFrontEndBank = 0;
inline constexpr int kResidentBank = 1;
inline constexpr int kPastEraBank = 2;
inline constexpr int kPresentEraBank = 3;
/// The vehicles' bank, resident in play.
inline constexpr int kVehicleBank = 4;
/// Bank 5 is free: its place in the file holds a bank without sounds.
inline constexpr int kFreeBank = 5;
/// The races' bank, which the lap race's mission loads: the count's beep and the start tone.
inline constexpr int kRaceBank = 6;
inline constexpr int kRaceBeepSound = 0;
inline constexpr int kRaceGoSound = 1;
/// The police radio's six banks of 16 blips: speech sample n is bank n >> 4 of the speech table,
/// sound n & 15, each at its own pitch. Both eras' halves of the speech table name them.
inline constexpr int kFirstRadioBank = 7;
inline constexpr int kRadioBankCount = 6;
inline constexpr int kRadioSoundsPerBank = 16;
inline constexpr int kBankCount = kFirstRadioBank + kRadioBankCount;
/// The tutorial boxes' bank, resident in play: sound 0 the HUD's progress notice (whose bank this
/// is in the past era), 1 and 2 kept for sounds not made yet, 3 a box comes up, 4 the last box goes.
inline constexpr int kTutorialBank = 180;
inline constexpr int kTutorialArrivalSound = 3;
inline constexpr int kTutorialDismissalSound = 4;
/// The bank file runs to the tutorial's bank; the places from kBankCount up to it are left free
/// (empty spans), the streamed banks' slots among them.
inline constexpr int kFileBankCount = kTutorialBank + 1;
/// The radio's loudness in each era's half of the speech table, in percent.
inline constexpr uint8_t kPastRadioVolume = 80;
inline constexpr uint8_t kPresentRadioVolume = 90;
/// The radio blip of speech sample n: its pitch in hertz.
inline double RadioBlipHertz(int sample)
{
    return 300.0 * std::exp2(double(sample) / 24.0);
}
/// The bank slot of the streamed vehicle bank.
inline constexpr int kVehicleBankSlot = 20;
/// The bank slot of the streamed speech bank (also its id in the audio package).
inline constexpr int kSpeechBankSlot = 21;
/// The speech bank's sample with subtitles, and the string id of its line.
inline constexpr int kSpeechSample = 0;
inline constexpr uint32_t kSpeechLineId = 0;
/// Bank 1's sounds.
inline constexpr int kImpactSound = 0;
inline constexpr int kEngineLoopSound = 1;

/// Bank 4's sounds: four engine loops (their pitch 1 at the layers' reference speeds), the extra
/// layer, the tyre squeal, the rolling rumble, a thump, the engine start, a door and a crash.
enum EVehicleSound : int
{
    EVehicleSound_EngineFirst = 0,
    EVehicleSound_Extra = 4,
    EVehicleSound_Squeal = 5,
    EVehicleSound_Rumble = 6,
    EVehicleSound_Thump = 7,
    EVehicleSound_Start = 8,
    EVehicleSound_Door = 9,
    EVehicleSound_Crash = 10,
    /// The police unit's rotor: a chopping loop.
    EVehicleSound_Rotor = 11,
    /// A gunshot's crack, and the heavy weapons' boom.
    EVehicleSound_Shot = 12,
    EVehicleSound_HeavyShot = 13,
};
/// The weapon types the police arm with, whose positional sounds (their id the weapon type) the
/// sound rules hold: the officers' pistols (0 "Then", 7 "Now"), the police unit's guns (4, 10) and the
/// heavy equipment (5, 12).
inline constexpr int32_t kPoliceWeaponTypes[] = {0, 4, 5, 7, 10, 12};
/// The ground surface types the tyre tables know (the ground's and the harbour water's).
inline constexpr uint32_t kRoadSurface = 1;
inline constexpr uint32_t kKerbSurface = 2;
inline constexpr uint32_t kPavementSurface = 3;
inline constexpr uint32_t kGravelSurface = 4;
inline constexpr uint32_t kWaterSurface = 17;
/// The model whose streamed bank entry carries its own sound parameters: the player's car.
inline constexpr uint32_t kPlayerCarModel = 11;
/// The radio flag of the player car's block (the radio names it by sample 80); other models carry
/// none, and the radio speaks of them as any car.
inline constexpr uint32_t kPlayerCarRadioFlag = 64;
/// The engine layers' reference speeds (the handling data's engine speed units).
inline constexpr float kLayerReference[4] = {2400.0f, 4800.0f, 7200.0f, 9600.0f};

/// The phrase file ("CS12"): one voice, 8 categories of 6 blips, each a one-sound bank image.
bool BuildPhraseFile(std::vector<uint8_t>& out, std::string& error);
/// The effect sound of the roof smoke: its effect id, bank 4's rumble, volume and pitch.
inline constexpr uint8_t kRoofSmokeVolume = 6;
inline constexpr float kRoofSmokePitch = 0.6f;
/// One bank image ("VS11") of the table.
bool BuildBankImage(int bank, std::vector<uint8_t>& out, std::string& error);
bool BuildBankFile(std::vector<uint8_t>& out, std::string& error);
bool BuildGameData(std::vector<uint8_t>& out, std::string& error);
/// One vehicle sound parameter block (316 bytes) for the model id, playing bank 4.
std::vector<uint8_t> BuildVehicleSoundBlock(uint32_t modelId);
/// "VB10": bank 4 in its list and the default block.
bool BuildVehicleSoundFile(std::vector<uint8_t>& out, std::string& error);
/// The "SSBK" entry a spool package carries for vehicle 11: the player car's sound parameter block
/// and a bank record, bank 20's image.
bool BuildVehicleBank(std::vector<uint8_t>& out, std::string& error);
/// The "SS12" speech entry of the audio package: bank 21's record, then its 4096-byte sample table
/// in which sample 0 names a subtitle block (one track, one line) and the line's string table.
bool BuildSpeechBank(std::vector<uint8_t>& out, std::string& error);
} // namespace DemoSoundData
