#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace shell {

// Where the main window opens on a screen of the given size: 720 pixels wide, 95% of the screen high
// (the single-precision 0.95, truncated), centred; edges may be negative on a small screen.
QRect MainFrameRect(QSize screen);

// The rectangle moved (and, when larger, shrunk) to lie within room: the part of a screen the desktop
// leaves to windows.
QRect KeepRectWithin(const QRect& rect, const QRect& room);

// Moves a rectangle of the same size to the centre of a screen of the given size. Edges may be
// negative: a dialog larger than the screen is placed so, never clipped.
QRect CenterRectOnScreen(const QRect& rect, QSize screen);

// The same on the screen window is on (the primary screen without a window or when it is on none),
// in the desktop's coordinates: the screen's own corner added.
void CenterRectOnScreen(QRect& rect, QWidget* window);

// The size of the screen windows are placed on.
QSize PrimaryScreenSize();

}  // namespace shell
