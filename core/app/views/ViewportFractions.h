#pragma once

/// Where the game's views lie on the screen: full height in the 16:9 display mode, else the
/// letterbox band. Fractions of the screen height, read from the platform's display mode.
float GetViewportTopFraction();
float GetViewportHeightFraction();
