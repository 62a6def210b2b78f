#pragma once

class GlassButton;
class QString;

// Lets Tab reach a glass button and Space or Enter press it, and names it for assistive technology: its title,
// and `description` as what it does.
void makeKeyboardPressable(GlassButton *button, const QString &description);
