#include "qfile/date_time.h"

namespace qfile {
DayNumber MakeDayNumber(int, int, int) {
    return 0;
}
DateParts SplitDayNumber(DayNumber) {
    return {};
}
TimeCode MakeTimeCode(int, int, int) {
    return 0;
}
TimeParts SplitTimeCode(TimeCode) {
    return {};
}
DayNumber DayNumberFromFileDate(float) {
    return 0;
}
TimeCode TimeCodeFromFileTime(float) {
    return 0;
}
float FileDateFromDayNumber(DayNumber) {
    return 0;
}
float FileTimeFromTimeCode(TimeCode) {
    return 0;
}
DayNumber ParseDateText(std::string_view, DateOrder) {
    return 0;
}
std::string FormatDateText(DayNumber, DateOrder, char) {
    return {};
}
}  // namespace qfile
