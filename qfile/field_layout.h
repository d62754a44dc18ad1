#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qfile/status.h"

namespace qfile {

struct MasterEntry;

// Field kinds of a bar, in kind order; the values index FieldLayout's arrays.
enum FieldKind : int {
    FieldDate = 0,
    FieldTime = 1,
    FieldOpen = 2,
    FieldHigh = 3,
    FieldLow = 4,
    FieldClose = 5,
    FieldVol = 6,
    FieldOI = 7,
};
inline constexpr int FieldKindCount = 8;
// Names as written in F<n>.DOP, indexed by kind.
extern const std::array<const char*, FieldKindCount> FieldKindNames;

// For each kind: its 1-based field in a data record (0 = absent) and its input and display codes.
struct FieldLayout {
    std::array<std::int16_t, FieldKindCount> Column{};
    std::array<std::int16_t, FieldKindCount> Input{};
    std::array<std::int16_t, FieldKindCount> Display{};

    bool Has(FieldKind kind) const { return Column[kind] != 0; }
    bool operator==(const FieldLayout&) const = default;
};

// Parses the text of an F<n>.DOP (CRLF or LF line ends; a lone 0x1A line is skipped like any other
// line naming no kind).
FieldLayout ParseFieldLayout(std::string_view text);
// Reads an F<n>.DOP by its path; FileOpen when it cannot be opened.
QfStatus ReadFieldLayout(const std::string& path, FieldLayout& layout);

// The layout implied by an entry when its F<n>.DOP is missing: TIME after DATE for periodicity I,
// then for the remaining field count 4: DATE HIGH LOW CLOSE, 5: + VOL, 6: DATE OPEN HIGH LOW CLOSE
// VOL, 7: + OI; all codes 0. nullopt for any other count.
std::optional<FieldLayout> StandardFieldLayout(const MasterEntry& entry);

// The layout of an EMASTER or XMASTER field bitset: 0x01 DATE, 0x02 HIGH, 0x04 LOW, 0x08 CLOSE,
// 0x10 VOL, 0x20 OPEN, 0x40 OI, 0x80 TIME, the fields present lying in kind order (DATE, TIME, OPEN,
// HIGH, LOW, CLOSE, VOL, OI); all codes 0.
FieldLayout FieldLayoutFromBits(std::uint8_t bits);
// The number of fields a bitset names.
int FieldCountOfBits(std::uint8_t bits);

// Where a loaded layout came from, or why none was had (then the load failed with FileOpen).
enum class LayoutOrigin : std::uint8_t {
    Dop,            // the security's F<n>.DOP
    FieldBits,      // the field bits of its EMASTER or XMASTER record
    Standard,       // the standard layout of its entry's field count
    DopUnreadable,  // an F<n>.DOP is present but cannot be opened
    NoFieldBits,    // an XMASTER security with neither an F<n>.DOP nor field bits
    NoStandard,     // no F<n>.DOP, and no standard layout for the entry's field count
};
struct LayoutSource {
    LayoutOrigin Origin = LayoutOrigin::Standard;
    std::string DopPath;  // the F<n>.DOP found (in its own letter case); empty when there is none
};

// The layout of a security whose files lie in entryDirectory: its F<n>.DOP (found in any letter case)
// when present, otherwise the standard layout. FileOpen when the DOP is present but unreadable, or
// missing with no standard layout for the entry. source, when given, is told how.
QfStatus LoadFieldLayout(std::string_view entryDirectory, const MasterEntry& entry, FieldLayout& layout,
                         LayoutSource* source = nullptr);

}  // namespace qfile
