#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/bar_format.h"
#include "qfile/date_time.h"
#include "qfile/little_endian.h"
#include "qfile/mbf.h"

// The floor of the export figures: a plain loop that decodes a data file and formats the CSV that
// bars and export write, as fast as it can. It knows each file's layout from the fixture that wrote it
// (DATE [TIME] OPEN HIGH LOW CLOSE VOL OI), reads the records in pieces that stay in the cache and
// formats each straight into one buffer, with the same number formatting as the program; so the ratio
// of the program's time to it is the program's own overhead.
namespace bench {

struct FloorFile {
    std::string DataPath;
    bool WithTime = false;
    std::string Prefix;  // written before every row (export's first three cells)
};

class FloorCsv {
  public:
    // Output to a stream (flushed every 64 KB, as the program does) or into a text.
    explicit FloorCsv(std::FILE* sink) : m_sink(sink) {}
    explicit FloorCsv(std::string* text) : m_text(text) {}
    ~FloorCsv() { Flush(); }
    FloorCsv(const FloorCsv&) = delete;
    FloorCsv& operator=(const FloorCsv&) = delete;

    void Text(std::string_view text) { m_out.append(text); }

    // false when the file cannot be read.
    bool Rows(const FloorFile& file) {
        const int descriptor = ::open(file.DataPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) {
            return false;
        }
        const int fields = file.WithTime ? 8 : 7;
        const std::size_t length = 4 * static_cast<std::size_t>(fields);
        std::uint8_t header[4];
        if (::pread(descriptor, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) {
            ::close(descriptor);
            return false;
        }
        std::size_t left = qfile::LoadU16Le(header + 2);
        left = left > 0 ? left - 1 : 0;
        off_t offset = static_cast<off_t>(length);
        // Records in pieces that stay in the cache while they are formatted.
        m_bytes.resize(RecordsPerRead * length);
        std::uint32_t lastDate = 0;
        bool haveDate = false;
        char date[16];
        int dateLength = 0;
        while (left > 0) {
            const std::size_t want = std::min(left, RecordsPerRead) * length;
            const ssize_t got = ::pread(descriptor, m_bytes.data(), want, offset);
            if (got <= 0) {
                break;
            }
            const std::size_t records = static_cast<std::size_t>(got) / length;
            for (std::size_t r = 0; r < records; ++r) {
                const std::uint8_t* record = m_bytes.data() + r * length;
                char row[256];
                char* p = row;
                const std::uint32_t dateBits = qfile::MbfBitsToIeeeBits(qfile::LoadU32Le(record));
                if (!haveDate || dateBits != lastDate) {
                    haveDate = true;
                    lastDate = dateBits;
                    const qfile::DayNumber day = qfile::DayNumberFromFileDate(std::bit_cast<float>(dateBits));
                    dateLength = day == 0 ? 0 : static_cast<int>(cli::WriteIsoDate(date, day) - date);
                }
                for (int k = 0; k < dateLength; ++k) {
                    *p++ = date[k];
                }
                *p++ = ',';
                int field = 1;
                if (file.WithTime) {
                    const float time =
                        std::bit_cast<float>(qfile::MbfBitsToIeeeBits(qfile::LoadU32Le(record + 4)));
                    p = cli::WriteIsoTime(p, qfile::TimeOfDayFromFileTime(time));
                    field = 2;
                }
                for (; field < fields; ++field) {
                    *p++ = ',';
                    const std::uint32_t bits = qfile::MbfBitsToIeeeBits(qfile::LoadU32Le(record + 4 * field));
                    p = cli::WriteShortestFloat(p, std::bit_cast<float>(bits));
                }
                *p++ = '\n';
                m_out.append(file.Prefix);
                m_out.append(row, p);
            }
            if (m_out.size() >= FlushSize) {
                Flush();
            }
            if (records == 0) {
                break;
            }
            left -= records;
            offset += static_cast<off_t>(records * length);
        }
        ::close(descriptor);
        return true;
    }

    void Flush() {
        if (m_out.empty()) {
            return;
        }
        if (m_text != nullptr) {
            m_text->append(m_out);
        } else {
            std::fwrite(m_out.data(), 1, m_out.size(), m_sink);
            std::fflush(m_sink);
        }
        m_out.clear();
    }

  private:
    static constexpr std::size_t FlushSize = 1 << 16;
    static constexpr std::size_t RecordsPerRead = 2048;

    std::FILE* m_sink = nullptr;
    std::string* m_text = nullptr;
    std::vector<std::uint8_t> m_bytes;
    std::string m_out;
};

}  // namespace bench
