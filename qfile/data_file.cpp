#include "qfile/data_file.h"

namespace qfile {
DataFileHeader DecodeDataFileHeader(const std::uint8_t*) {
    return {};
}
QfStatus ReadDataFileHeader(const std::string&, DataFileHeader&) {
    return QfStatus::FileOpen;
}
QfStatus CheckRecordShape(const MasterEntry&, const FieldLayout&) {
    return QfStatus::FileRead;
}
std::int32_t PresentBars(const DataFileHeader&, std::int64_t, int) {
    return 0;
}
QfStatus ReadSeries(QuoteSeries&, std::string_view, std::string_view, std::int32_t, std::int16_t) {
    return QfStatus::FileNotFound;
}
std::int32_t FindBarByDate(std::string_view, std::string_view, DayNumber, TimeCode, DayNumber*) {
    return static_cast<std::int32_t>(QfStatus::FileNotFound);
}
std::optional<SeriesSource> DecodeSourceInfo(const QuoteSeries&) {
    return std::nullopt;
}
}  // namespace qfile
