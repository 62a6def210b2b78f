/*
 * Translates Qt keys to X keysyms, both for grabbing on the X server and, through XKeysymToString,
 * for the trigger text sent to the desktop's shortcut service.
 */
#include "host/panel_triggers/key_names.h"

#include <QList>
#include <QStringList>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace keyNames {

unsigned long keysymFor(Qt::Key key)
{
    // Letters map to the lowercase keysyms: Qt::Key_P is 15 past Qt::Key_A, which gives XK_a + 15,
    // that is XK_p.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    // F1 to F35 run in the same order in both sets.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return XK_F1 + (key - Qt::Key_F1);
    static const QList<std::pair<Qt::Key, unsigned long>> special{
        {Qt::Key_Escape, XK_Escape},   {Qt::Key_Tab, XK_Tab},         {Qt::Key_Backspace, XK_BackSpace},
        {Qt::Key_Return, XK_Return},   {Qt::Key_Enter, XK_KP_Enter},  {Qt::Key_Insert, XK_Insert},
        {Qt::Key_Delete, XK_Delete},   {Qt::Key_Pause, XK_Pause},     {Qt::Key_Print, XK_Print},
        {Qt::Key_Home, XK_Home},       {Qt::Key_End, XK_End},         {Qt::Key_Left, XK_Left},
        {Qt::Key_Up, XK_Up},           {Qt::Key_Right, XK_Right},     {Qt::Key_Down, XK_Down},
        {Qt::Key_PageUp, XK_Prior},    {Qt::Key_PageDown, XK_Next},   {Qt::Key_Space, XK_space},
    };
    for (const auto &[qtKey, keysym] : special) {
        if (qtKey == key)
            return keysym;
    }
    // Digits and punctuation of Latin-1: the keysym is the character's own code.
    if (key > Qt::Key_Space && key < 0x100)
        return static_cast<unsigned long>(key);
    return 0;
}

QString portalTrigger(QKeyCombination combination)
{
    const unsigned long keysym = keysymFor(combination.key());
    // XKeysymToString returns a static Xlib string, or null for an unknown keysym; either null
    // case gives an empty trigger.
    const char *name = keysym ? XKeysymToString(keysym) : nullptr;
    if (!name)
        return {};
    QStringList parts;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    // Modifiers go in a fixed order before the key name, so Ctrl+Alt+P gives "CTRL+ALT+p" whatever
    // order they were pressed in.
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("CTRL");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("ALT");
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("SHIFT");
    if (modifiers & Qt::MetaModifier)
        parts << QStringLiteral("LOGO");
    parts << QString::fromLatin1(name);
    return parts.join(u'+');
}

} // namespace keyNames
