#pragma once

class MainPanelWindow;
class RequestRouter;

// The drop channel's window requests: "setFrame", "center", "setMinimumSize", "setVisible", "startDragging",
// and the services "getFileIcon" and "getAppVersion".
void registerWindowRequests(RequestRouter &router, MainPanelWindow &window);
