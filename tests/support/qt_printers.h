#pragma once

// How GoogleTest prints Qt values in failure messages: texts as text, not as the bytes of their
// characters, points and rectangles by their coordinates, and actions by their texts. Every widget test file
// is compiled with this header included first (see tests/support/CMakeLists.txt): GoogleTest's printer is a
// template instantiated in each file that prints a value and the program keeps only one of those
// instantiations, so a single file without these overloads in view could make the byte dump the one kept.

#include <QAction>
#include <QPoint>
#include <QRect>
#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QPoint& point, std::ostream* os) {
    *os << '(' << point.x() << ", " << point.y() << ')';
}

inline void PrintTo(const QRect& rect, std::ostream* os) {
    *os << rect.width() << 'x' << rect.height() << " at (" << rect.x() << ", " << rect.y() << ')';
}

// An action by its text rather than its address.
inline void PrintTo(QAction* action, std::ostream* os) {
    if (action == nullptr) {
        *os << "no action";
    } else {
        *os << "the action ";
        PrintTo(action->text(), os);
    }
}
