#include "qfile/field_layout.h"

namespace qfile {
const std::array<const char*, FieldKindCount> FieldKindNames = {"DATE", "TIME",  "OPEN", "HIGH",
                                                                "LOW",  "CLOSE", "VOL",  "OI"};
FieldLayout ParseFieldLayout(std::string_view) {
    return {};
}
QfStatus ReadFieldLayout(const std::string&, FieldLayout&) {
    return QfStatus::FileOpen;
}
std::optional<FieldLayout> StandardFieldLayout(const MasterEntry&) {
    return std::nullopt;
}
QfStatus LoadFieldLayout(std::string_view, const MasterEntry&, FieldLayout&) {
    return QfStatus::FileOpen;
}
}  // namespace qfile
