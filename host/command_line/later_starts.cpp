/*
 * Routes what later starts ask, arriving as SingleInstance signals, to the AppDelegate, and
 * carries out the first start's own command line directly.
 */
#include "host/command_line/later_starts.h"

#include "host/app_delegate.h"
#include "host/command_line/command_line.h"
#include "host/single_instance.h"

#include <QCoreApplication>

void serveLaterStarts(SingleInstance &instance, AppDelegate &delegate)
{
    QObject::connect(&instance, &SingleInstance::showRequested, &delegate, &AppDelegate::showPanel);
    QObject::connect(&instance, &SingleInstance::hideRequested, &delegate, &AppDelegate::hidePanel);
    QObject::connect(&instance, &SingleInstance::pinRequested, &delegate, &AppDelegate::pin);
    // The delegate is the context object, so this connection is dropped along with the delegate.
    QObject::connect(&instance, &SingleInstance::quitRequested, &delegate, [] { QCoreApplication::quit(); });
}

void carryOutAtStart(const CommandLine &command, AppDelegate &delegate)
{
    switch (command.action) {
    case CommandLine::Action::show: delegate.showPanel(); break;
    // Only resolved items are passed; arguments that named nothing on disk never reach here.
    case CommandLine::Action::pin: delegate.pin(command.items); break;
    // Hiding or quitting a program that was not running needs nothing done; a plain start stays hidden.
    case CommandLine::Action::start:
    case CommandLine::Action::hide:
    case CommandLine::Action::quit: break;
    }
}
