// The main frame window as the session sees it: its big icon and its closing.
#pragma once

class IMainWindow {
public:
    virtual ~IMainWindow() = default;
    // Sets the window's big icon to icon resource `iconId` (132 or 133). Not re-entrant.
    virtual void SetBigIcon(unsigned iconId) = 0;
    // Posts WM_CLOSE to the main frame: the front end calls CMainFrame::OnClose from its event
    // loop (or from the loop of a box that is up), never inside this call.
    virtual void PostClose() = 0;
    // Closes the frame for good: the program ends once the caller has returned. The front end
    // removes the tray icon; the session has closed its socket before.
    virtual void CloseFrame() = 0;
};
