/*
 * Computes window rectangles: the main window's default, one kept within a room, and one centred
 * on a screen. The arithmetic starts at a screen corner of (0, 0); callers add the real corner.
 */
#include "shell/screen_geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace shell {

QRect MainFrameRect(QSize screen) {
    constexpr int kWidth = 720;
    // The constant is a float (0.949999988...) and the product is truncated, so a screen height whose
    // exact 95% is whole comes out one pixel less.
    constexpr float kHeightShare = 0.95f;
    // A height of 1000 gives 949, and the top edge lands at 25.
    const int height = static_cast<int>(static_cast<long double>(screen.height()) * kHeightShare);
    const int left = (screen.width() - kWidth) / 2;
    const int top = (screen.height() - height) / 2;
    return QRect(left, top, kWidth, height);
}

QRect KeepRectWithin(const QRect& rect, const QRect& room) {
    // With no usable room the rectangle comes back unchanged.
    if (room.isEmpty()) return rect;
    // Shrinking first guarantees that the moves below can satisfy all four edges.
    QRect kept(rect.topLeft(), rect.size().boundedTo(room.size()));
    if (kept.right() > room.right()) kept.moveRight(room.right());
    if (kept.bottom() > room.bottom()) kept.moveBottom(room.bottom());
    if (kept.left() < room.left()) kept.moveLeft(room.left());
    if (kept.top() < room.top()) kept.moveTop(room.top());
    return kept;
}

QRect CenterRectOnScreen(const QRect& rect, QSize screen) {
    const int w = rect.width();
    const int h = rect.height();
    return QRect((screen.width() - w) / 2, (screen.height() - h) / 2, w, h);
}

// Only the size of rect is used. A 400x200 dialog on a 1920x1080 screen at x = 1920 goes to (2680,
// 440).
void CenterRectOnScreen(QRect& rect, QWidget* window) {
    const QScreen* screen = window != nullptr ? window->screen() : nullptr;
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->geometry() : QRect(QPoint(0, 0), PrimaryScreenSize());
    rect = CenterRectOnScreen(rect, area.size()).translated(area.topLeft());
}

QSize PrimaryScreenSize() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->geometry().size();
    return QSize(640, 480);
}

}  // namespace shell
