/*
 * Turns a status code into its text by negating it into a table index: -8 gives entry 8, "File Not
 * Found".
 */
#include "qfile/status.h"

namespace qfile {

// The order must follow the negated QfStatus values.
const std::array<const char*, 16> QfStatusTexts = {
    "Sucessfull",
    "Invalid Parm",
    "File Open",
    "Malloc",
    "File Read",
    "File Write",
    "File Seek",
    "File Exists",
    "File Not Found",
    "Record Not Found",
    "No Graphics Found",
    "No Fonts Found",
    "Charts Uninitialized",
    "Max Lines Exceeded",
    "Max Grids Exceeded",
    "Unknown",
};

const char* QfStatusText(int code) {
    if (code > 0 || code < -14) {
        return QfStatusTexts[15];
    }
    return QfStatusTexts[static_cast<std::size_t>(-code)];
}

}  // namespace qfile
