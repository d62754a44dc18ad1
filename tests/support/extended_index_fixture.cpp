/*
 * Builds EMASTER, XMASTER and bar data files as byte vectors, leaving it to the caller to write
 * them to disk. Each builder starts from a zeroed buffer with room for a header plus the records,
 * fills the header, then puts fields at fixed offsets. In the two index builders a record's
 * patches go in last, so a test can overwrite any byte set before. The count given by the caller
 * changes what the header claims, not how many records follow.
 */
#include "tests/support/extended_index_fixture.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace fixtures {
namespace {

constexpr std::size_t EmasterSize = 192;
constexpr std::size_t XmasterSize = 150;

// Low byte first, and bits above the sixteenth are dropped.
void PutU16(std::uint8_t* to, std::uint32_t value) {
    to[0] = static_cast<std::uint8_t>(value & 0xFF);
    to[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void PutU32(std::uint8_t* to, std::uint32_t value) {
    PutU16(to, value & 0xFFFF);
    PutU16(to + 2, value >> 16);
}

// Going through the bit pattern and PutU32 gives little-endian bytes whatever the machine's own
// order.
void PutIeee(std::uint8_t* to, float value) {
    PutU32(to, std::bit_cast<std::uint32_t>(value));
}

// Copies the text alone; the zeros after it come from the caller's zeroed buffer. A text longer
// than room throws instead of running into the next field.
void PutText(std::uint8_t* to, const std::string& text, std::size_t room, const char* what) {
    if (text.size() > room) {
        throw std::runtime_error(std::string(what) + " too long: " + text);
    }
    std::memcpy(to, text.data(), text.size());
}

void Patch(std::uint8_t* record, const std::map<int, std::uint8_t>& patches, std::size_t size) {
    for (const auto& [offset, value] : patches) {
        // The sign is tested first, since a negative offset cast to size_t would become a huge
        // number.
        if (offset < 0 || static_cast<std::size_t>(offset) >= size) {
            throw std::runtime_error("patch outside the record");
        }
        record[offset] = value;
    }
}

}  // namespace

std::vector<std::uint8_t> EmasterBytes(const std::vector<EmasterRecordSpec>& records,
                                       std::optional<std::uint16_t> count) {
    std::vector<std::uint8_t> bytes((records.size() + 1) * EmasterSize, 0);
    PutU16(bytes.data(), count.value_or(static_cast<std::uint16_t>(records.size())));
    std::uint8_t highest = 0;
    for (const EmasterRecordSpec& spec : records) {
        // With no records this stays 0; the file number is a single byte here, so the maximum fits
        // one too.
        highest = std::max(highest, spec.FileNumber);
    }
    PutU16(bytes.data() + 2, highest);
    for (std::size_t r = 0; r < records.size(); ++r) {
        const EmasterRecordSpec& spec = records[r];
        // The header takes up the first slot, so record 0 starts at byte 192 and record 1 at 384.
        std::uint8_t* record = bytes.data() + (r + 1) * EmasterSize;
        record[0] = '6';
        record[1] = '6';
        record[2] = spec.FileNumber;
        record[6] = spec.FieldCount;
        record[7] = spec.FieldBits;
        record[9] = ' ';
        PutText(record + 11, spec.Symbol, 13, "EMASTER symbol");
        PutText(record + 32, spec.ShortName, 16, "EMASTER name");
        record[60] = static_cast<std::uint8_t>(spec.Periodicity);
        PutIeee(record + 64, spec.FirstDate);
        PutIeee(record + 72, spec.LastDate);
        // A fixed date, independent of FirstDate; a test that needs another value here patches
        // bytes 126 to 129.
        PutU32(record + 126, 19000101);
        PutText(record + 139, spec.LongName, 52, "EMASTER long name");
        Patch(record, spec.Patches, EmasterSize);
    }
    return bytes;
}

std::vector<std::uint8_t> XmasterBytes(const std::vector<XmasterRecordSpec>& records,
                                       std::optional<std::uint16_t> count) {
    std::vector<std::uint8_t> bytes((records.size() + 1) * XmasterSize, 0);
    const std::uint8_t magic[4] = {0x5D, 0xFE, 0x58, 0x4D};
    std::memcpy(bytes.data(), magic, sizeof magic);
    const std::uint16_t n = count.value_or(static_cast<std::uint16_t>(records.size()));
    PutU16(bytes.data() + 10, n);
    PutU16(bytes.data() + 14, n);
    // Starting at 255 makes the number stored at offset 18 at least 256: an empty list gives 256,
    // and a record numbered 300 gives 301.
    std::uint32_t highest = 255;
    for (const XmasterRecordSpec& spec : records) {
        highest = std::max<std::uint32_t>(highest, spec.FileNumber);
    }
    PutU16(bytes.data() + 18, highest + 1);
    for (std::size_t r = 0; r < records.size(); ++r) {
        const XmasterRecordSpec& spec = records[r];
        std::uint8_t* record = bytes.data() + (r + 1) * XmasterSize;
        record[0] = 1;
        PutText(record + 1, spec.Symbol, 13, "XMASTER symbol");
        PutText(record + 16, spec.Name, 44, "XMASTER name");
        record[62] = static_cast<std::uint8_t>(spec.Periodicity);
        PutU16(record + 65, spec.FileNumber);
        record[70] = spec.FieldBits;
        PutU32(record + 104, static_cast<std::uint32_t>(spec.FirstDate));
        PutU32(record + 108, static_cast<std::uint32_t>(spec.FirstDate));
        PutU32(record + 116, static_cast<std::uint32_t>(spec.LastDate));
        Patch(record, spec.Patches, XmasterSize);
    }
    return bytes;
}

std::vector<std::uint8_t> BitsDataFileBytes(const std::vector<Bar>& bars, std::uint8_t fieldBits,
                                            std::optional<std::uint16_t> lastRecord) {
    // The fixed order of the fields, each with its bit.
    const std::pair<std::uint8_t, float Bar::*> order[] = {
        {0x20, &Bar::Open},  {0x02, &Bar::High},   {0x04, &Bar::Low},
        {0x08, &Bar::Close}, {0x10, &Bar::Volume}, {0x40, &Bar::OpenInterest},
    };
    // One four-byte value per set bit: 0x7f has seven bits, so records are 28 bytes. At least one
    // bit must be set, because the header is one record long and its bytes 2 and 3 are written.
    const std::size_t fields = static_cast<std::size_t>(std::popcount(fieldBits));
    const std::size_t length = 4 * fields;
    std::vector<std::uint8_t> bytes((bars.size() + 1) * length, 0);
    // The header counts as record 1, so three bars give 4.
    PutU16(bytes.data() + 2, lastRecord.value_or(static_cast<std::uint16_t>(bars.size() + 1)));
    for (std::size_t b = 0; b < bars.size(); ++b) {
        std::uint8_t* at = bytes.data() + (b + 1) * length;
        auto put = [&](float value) {
            const std::array<std::uint8_t, 4> mbf = EncodeMbf(value);
            std::memcpy(at, mbf.data(), 4);
            at += 4;
        };
        // DATE and TIME come before the table's fields, and the table puts OPEN (0x20) ahead of
        // HIGH (0x02), so file order is not bit order.
        if ((fieldBits & 0x01) != 0) put(static_cast<float>(bars[b].Date));
        if ((fieldBits & 0x80) != 0) put(static_cast<float>(bars[b].Time));
        for (const auto& [bit, member] : order) {
            if ((fieldBits & bit) != 0) put(bars[b].*member);
        }
    }
    return bytes;
}

}  // namespace fixtures
