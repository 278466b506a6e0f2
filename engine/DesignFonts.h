#pragma once

#include <QFont>
#include <QString>

// The faces the design's sizes were made for. Tahoma is Wine's metric-compatible
// face (fonts-wine), whose files lie outside the font configuration; Arial is
// Liberation Sans (fonts-liberation2), to which the font configuration maps it.
// Without them a condensed sans of similar width, then the system's sans.

// Where fonts-wine puts its faces.
inline constexpr char kWineFontFolder[] = "/usr/share/wine/fonts/";

// Registers Wine's Tahoma files with the application, once per process;
// missing files leave the fallback.
void RegisterDesignFonts();

// The family at a character height in pixels.
QFont TahomaFont(int pixels, bool bold = false);
QFont ArialFont(int pixels, bool bold = false);
