#pragma once

class MainPanelWindow;
class RequestRouter;

// The host side of the settings channel: "showSettings", "getSetting" and "setSetting". It holds the window weakly.
void registerSettingsRequests(RequestRouter &router, MainPanelWindow *window);
