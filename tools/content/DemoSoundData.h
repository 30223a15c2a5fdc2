#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The demo's sounds: one table of generated tones and noise, written as the bank file
// "AUDIO:SOUNDS\SOUND.GSD" (banks 0 to 3), the game's sound rules "SOUNDS\GAMEDATA.DAT", and the
// streamed bank of vehicle 11's asset.
namespace DemoSoundData
{
inline constexpr const char* kBankFilePath = "AUDIO:SOUNDS\\SOUND.GSD";
/// The bank file below each audio language's folder.
inline constexpr const char* kBankFileGamePath = "SOUNDS\\SOUND.GSD";
inline constexpr const char* kGameDataPath = "SOUNDS\\GAMEDATA.DAT";

/// The banks: 0 the front end, 1 resident in play, 2 the past era's, 3 the present era's.
inline constexpr int kFrontEndBank = 0;
inline constexpr int kResidentBank = 1;
inline constexpr int kPastEraBank = 2;
inline constexpr int kPresentEraBank = 3;
/// The bank slot of the streamed vehicle bank.
inline constexpr int kVehicleBankSlot = 20;
/// Bank 1's sounds.
inline constexpr int kImpactSound = 0;
inline constexpr int kEngineLoopSound = 1;

/// One bank image ("VS11") of the table.
bool BuildBankImage(int bank, std::vector<uint8_t>& out, std::string& error);
bool BuildBankFile(std::vector<uint8_t>& out, std::string& error);
bool BuildGameData(std::vector<uint8_t>& out, std::string& error);
/// The "SSBK" entry a spool package carries for vehicle 11: its bank record is bank 20's image.
bool BuildVehicleBank(std::vector<uint8_t>& out, std::string& error);
} // namespace DemoSoundData
