// The film names the missions read: the last finished name reads "invalid" while a film runs and
// takes the pending name when it ends; a pending name is kept to 255 characters.
#include "core/app/flow/FilmNames.h"

#include <gtest/gtest.h>

#include <string>

TEST(FilmNames, ALaunchedFilmIsUnderWayUntilItFinishesAndLongNamesAreCut)
{
    FilmNames::Clear();
    FilmNames::BeginFilm("FMV\\CREDITS.XMV");
    EXPECT_STREQ(FilmNames::GetPending(), "FMV\\CREDITS.XMV");
    EXPECT_STREQ(FilmNames::GetLastFinished(), "invalid");
    FilmNames::FinishFilm();
    EXPECT_STREQ(FilmNames::GetLastFinished(), "FMV\\CREDITS.XMV");

    const std::string longName = "FMV\\" + std::string(400, 'L') + ".XMV";
    FilmNames::BeginFilm(longName.c_str());
    EXPECT_EQ(std::string(FilmNames::GetPending()), longName.substr(0, FilmNames::kPendingChars));
    EXPECT_STREQ(FilmNames::GetLastFinished(), "invalid");
    FilmNames::FinishFilm();
    EXPECT_EQ(std::string(FilmNames::GetLastFinished()).size(), size_t(FilmNames::kPendingChars));
    FilmNames::BeginFilm(nullptr);
    EXPECT_STREQ(FilmNames::GetPending(), "");
    FilmNames::Clear();
}
