#pragma once

#include <functional>
#include <string>
#include <string_view>

// The plain-text report on the files behind a security: where it lies, its MASTER entry, the bars its
// data file's header counts and the field layout with its format codes. For a security of XMASTER
// (F<n>.MWD) or of EMASTER standing in for MASTER, its record in that index and, without an F<n>.DOP,
// the fields its field bitset names; for a MASTER security with an EMASTER record, its long name.
namespace editing {

// The name of an input or display format code ("Halves", "1,000ths"); a code without a name is shown
// as the number itself.
std::string FormatCodeName(int code);

// Turns a text field of the files (the issue name, the symbol; 16 bytes, padded) into the text shown,
// for instance from the files' code page into UTF-8.
using FieldDecoder = std::function<std::string(std::string_view)>;

// The report for the security that key opens from portfolioDirectory; the empty text when the
// security is not found or its layout or data file cannot be opened. Name and symbol pass through
// decode when one is given, else they are shown as stored.
std::string BuildSeriesReport(std::string_view portfolioDirectory, std::string_view key,
                              const FieldDecoder& decode = {});

}  // namespace editing
