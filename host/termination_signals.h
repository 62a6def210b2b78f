#pragma once

// Ends the event loop normally on SIGTERM, SIGINT and SIGHUP (a session logging out, Ctrl+C in a terminal), so
// that the program leaves no lock or socket behind.
void quitOnTerminationSignals();
