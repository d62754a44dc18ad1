#include "qfile/file_names.h"

namespace qfile {
std::string WithTrailingSlash(std::string_view d) {
    return std::string(d);
}
std::optional<std::string> FindFileNoCase(std::string_view, std::string_view) {
    return std::nullopt;
}
std::optional<std::string> FindDirectoryNoCase(std::string_view, std::string_view) {
    return std::nullopt;
}
std::string SecurityFileName(int, std::string_view) {
    return {};
}
std::optional<std::string> FindMasterFile(std::string_view) {
    return std::nullopt;
}
std::optional<std::string> FindSecurityFile(std::string_view, int, std::string_view) {
    return std::nullopt;
}
std::string FollowCase(std::string_view, std::string_view t) {
    return std::string(t);
}
bool EqualsNoCase(std::string_view, std::string_view) {
    return false;
}
}  // namespace qfile
