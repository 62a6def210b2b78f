#pragma once

class MainPanelWindow;
class RequestRouter;

// The drop channel's window-control requests: "setFrame", "center", "setMinimumSize", "setVisible".
void registerWindowRequests(RequestRouter &router, MainPanelWindow &window);
