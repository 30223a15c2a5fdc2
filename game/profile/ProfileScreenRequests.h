#pragma once

/// What the main menu asks of the front end's profile screen, and what the screen answers.
/// Process-wide; main thread only.
struct ProfileScreenRequests
{
    bool m_returnToTitle = false;   ///< the screen ended by going back to the title
    bool m_loadProfile = false;     ///< load a save (else: name the new profile's save)
    bool m_commandLineLoad = false; ///< load the save named by "-save:" at once

    static ProfileScreenRequests& Get()
    {
        static ProfileScreenRequests s_requests;
        return s_requests;
    }
};
