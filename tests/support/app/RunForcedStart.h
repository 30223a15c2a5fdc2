#pragma once

// The level a game run starts at once: play tests skip the boot films and the title, as the
// content tool's "--force-start" does. The front end's own runs write a list that forces none.
inline constexpr int kRunForcedStart = 0;
