#include "qfile/quote_series.h"

namespace qfile {
QuoteSeries::QuoteSeries(QuoteSeries&&) noexcept {}
QuoteSeries& QuoteSeries::operator=(QuoteSeries&&) noexcept {
    return *this;
}
QuoteSeries::~QuoteSeries() {}
QfStatus AllocateSeries(QuoteSeries&, std::int16_t) {
    return QfStatus::Malloc;
}
void FreeSeries(QuoteSeries&) {}
QfStatus SetSeriesCount(QuoteSeries&, std::int16_t) {
    return QfStatus::Malloc;
}
void SetSeriesAllocator(SeriesAllocator) {}
}  // namespace qfile
