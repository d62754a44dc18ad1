#include "qfile/mbf.h"

namespace qfile {
void MbfToIeee(const std::uint8_t*, std::uint8_t* d) {
    d[0] = d[1] = d[2] = d[3] = 0;
}
void IeeeToMbf(const std::uint8_t*, std::uint8_t* d) {
    d[0] = d[1] = d[2] = d[3] = 0;
}
float MbfToFloat(const std::uint8_t*) {
    return 0.0F;
}
void FloatToMbf(float, std::uint8_t* d) {
    d[0] = d[1] = d[2] = d[3] = 0;
}
}  // namespace qfile
