#pragma once

// How GoogleTest prints Qt values in failure messages: texts as text, not as the bytes of their
// characters. Every widget test file is compiled with this header included first (see
// tests/support/CMakeLists.txt): GoogleTest's printer is a template instantiated in each file that
// prints a QString and the program keeps only one of those instantiations, so a single file
// without the overload in view could make the byte dump the one kept.

#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
