#pragma once

#include <cstdint>

/// The garage's vehicle categories: the models of each, in browsing order (-1 empty). A list's
/// index is the category byte of its models' records in the model table (commercial 0, utility 1,
/// muscle 2, four doors 3, two doors 4, sports 5, motorbikes 6, race 7).
namespace GarageCategories
{
inline constexpr int kCount = 8;
inline constexpr int kEntries = 20;
/// The category byte no list gives.
inline constexpr uint8_t kNone = 0xFF;

inline constexpr int16_t kLists[kCount][kEntries] = {
    {59, 46, 50, 51, 75, 49, 21, 25, 5, 89, 31, 42, 52, 55, 57, 66, 86, 84, -1, -1},
    {60, 24, 17, 80, 28, 81, 13, 87, 95, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {62, 32, 19, 0, 34, 38, 64, 71, 73, 85, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {58, 70, 69, 56, 76, 14, 88, 16, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {29, 26, 77, 22, 11, 9, 78, 43, 67, 3, 61, 45, 96, 97, -1, -1, -1, -1, -1, -1},
    {79, 18, 82, 44, 2, 90, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {65, 68, 72, 74, 1, 30, 33, 35, 37, 39, 41, 48, 54, 63, 4, 10, 20, 15, 23, 27},
    {47, 53, 40, 12, 36, 93, 94, 92, 91, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
};

/// The category whose list holds the model id; kNone when none does.
constexpr uint8_t CategoryOf(int32_t modelId)
{
    for (int category = 0; category < kCount; ++category)
    {
        for (int entry = 0; entry < kEntries; ++entry)
        {
            if (kLists[category][entry] == modelId)
                return uint8_t(category);
        }
    }
    return kNone;
}
} // namespace GarageCategories
