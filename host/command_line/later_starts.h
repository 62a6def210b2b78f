#pragma once

struct CommandLine;
class AppDelegate;
class SingleInstance;

// What later starts of the program ask is done by the running one.
void serveLaterStarts(SingleInstance &instance, AppDelegate &delegate);
// What the first start was asked on its own command line.
void carryOutAtStart(const CommandLine &command, AppDelegate &delegate);
