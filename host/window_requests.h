#pragma once

class MainPanelWindow;
class RequestRouter;

// The drop channel's window requests: "setFrame", "center", "setMinimumSize", "setVisible", "startDragging",
// and the services "getFileIcon" and "getAppVersion". A file whose preview is made after its icon was asked for is
// announced with the event "fileIconChanged" (its path), so that the app library asks for it again.
void registerWindowRequests(RequestRouter &router, MainPanelWindow &window);
