#include "qfile/master_directory.h"

namespace qfile {
MasterHeader DecodeMasterHeader(const std::uint8_t*) {
    return {};
}
void EncodeMasterHeader(const MasterHeader&, std::uint8_t*) {}
MasterEntry DecodeMasterEntry(const std::uint8_t*) {
    return {};
}
void EncodeMasterEntry(const MasterEntry&, std::uint8_t*) {}
void EncodeMasterEntryMachineDates(const MasterEntry&, std::uint8_t*) {}
MasterEntry DecodeMasterEntryMachineDates(const std::uint8_t*) {
    return {};
}
std::string FieldText(const std::array<char, 16>&) {
    return {};
}
std::string EntryIssueName(const MasterEntry&) {
    return {};
}
std::string EntrySymbol(const MasterEntry&) {
    return {};
}
bool HasDirectoryMark(const MasterEntry&) {
    return false;
}
std::optional<std::string> SubdirectoryName(const MasterEntry&) {
    return std::nullopt;
}
bool IsSubdirectoryEntry(const MasterEntry&) {
    return false;
}
bool EntryMatchesKey(const MasterEntry&, std::string_view) {
    return false;
}
QfStatus ReadMasterFile(const std::string&, MasterFile&) {
    return QfStatus::FileOpen;
}
QfStatus FindMasterEntry(std::string_view, std::string_view, MasterEntry&, std::string&) {
    return QfStatus::FileNotFound;
}
}  // namespace qfile
