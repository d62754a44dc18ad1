#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/bar_format.h"
#include "qfile/little_endian.h"
#include "qfile/mbf.h"

// The floor of the read and export figures, and the plain read beneath it.
//
// The floor is the fastest loop we can write for the bytes bars and export write: it maps each data
// file, knows its layout from the fixture that wrote it (DATE [TIME] OPEN HIGH LOW CLOSE VOL OI, dates
// and times that are valid), decodes each MBF value with a bit move and formats each row straight into
// one buffer: the date and the time from their on-file digits by a table of digit pairs, the values by
// the program's own table-driven shortest formatter (the fastest we have that writes the same text).
// The plain read is what `cat` does with the same files: read them in 128 KB pieces and write the
// bytes out. A program's time over the floor is its own overhead; the floor over the plain read is what
// decoding and formatting cost at best.
namespace bench {

struct FloorFile {
    std::string DataPath;
    bool WithTime = false;
    std::string Prefix;  // written before every row (export's first three cells)
};

// Where the floor and the plain read write: a descriptor (flushed every 64 KB with write(2), as the
// program's output is) or a text.
class FloorSink {
  public:
    explicit FloorSink(int descriptor) : m_descriptor(descriptor) {}
    explicit FloorSink(std::string* text) : m_text(text) {}
    ~FloorSink() { Flush(); }
    FloorSink(const FloorSink&) = delete;
    FloorSink& operator=(const FloorSink&) = delete;

    // Room for size characters; Commit keeps what was written up to end.
    char* Reserve(std::size_t size) {
        if (m_buffer.size() - m_used < size) {
            m_buffer.resize(m_used + size + FlushSize);
        }
        return m_buffer.data() + m_used;
    }
    void Commit(const char* end) {
        m_used = static_cast<std::size_t>(end - m_buffer.data());
        if (m_used >= FlushSize) {
            Flush();
        }
    }
    void Text(std::string_view text) {
        char* out = Reserve(text.size());
        std::memcpy(out, text.data(), text.size());
        Commit(out + text.size());
    }
    // Bytes that bypass the buffer (the plain read writes what it read as it is).
    void Raw(const char* bytes, std::size_t size) {
        Flush();
        Write(bytes, size);
    }
    void Flush() {
        Write(m_buffer.data(), m_used);
        m_used = 0;
    }

  private:
    static constexpr std::size_t FlushSize = 1 << 16;

    void Write(const char* bytes, std::size_t size) {
        if (size == 0) {
            return;
        }
        if (m_text != nullptr) {
            m_text->append(bytes, size);
            return;
        }
        while (size > 0) {
            const ssize_t done = ::write(m_descriptor, bytes, size);
            if (done <= 0) {
                return;
            }
            bytes += done;
            size -= static_cast<std::size_t>(done);
        }
    }

    int m_descriptor = -1;
    std::string* m_text = nullptr;
    std::vector<char> m_buffer = std::vector<char>(2 * FlushSize);
    std::size_t m_used = 0;
};

namespace floor_detail {

inline constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline char* Pair(char* out, std::uint32_t value) {
    std::memcpy(out, DigitPairs + 2 * value, 2);
    return out + 2;
}

// The file's DATE (YYYMMDD) as YYYY-MM-DD.
inline char* FileDate(char* out, std::uint32_t date) {
    const std::uint32_t year = 1900 + date / 10000;
    out = Pair(out, year / 100);
    out = Pair(out, year % 100);
    *out++ = '-';
    out = Pair(out, date / 100 % 100);
    *out++ = '-';
    return Pair(out, date % 100);
}

// The file's TIME (HHMMSS) as HH:MM:SS.
inline char* FileTime(char* out, std::uint32_t time) {
    out = Pair(out, time / 10000);
    *out++ = ':';
    out = Pair(out, time / 100 % 100);
    *out++ = ':';
    return Pair(out, time % 100);
}

inline float Value(const std::uint8_t* field) {
    return std::bit_cast<float>(qfile::MbfBitsToIeeeBits(qfile::LoadU32Le(field)));
}

// A mapped file, unmapped when it goes.
class Mapped {
  public:
    explicit Mapped(const std::string& path) {
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) {
            return;
        }
        struct stat info {};
        if (::fstat(descriptor, &info) == 0 && info.st_size > 0) {
            m_size = static_cast<std::size_t>(info.st_size);
            void* bytes = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor, 0);
            m_bytes = bytes == MAP_FAILED ? nullptr : static_cast<const std::uint8_t*>(bytes);
        }
        ::close(descriptor);
    }
    ~Mapped() {
        if (m_bytes != nullptr) {
            ::munmap(const_cast<std::uint8_t*>(m_bytes), m_size);
        }
    }
    Mapped(const Mapped&) = delete;
    Mapped& operator=(const Mapped&) = delete;

    const std::uint8_t* Bytes() const { return m_bytes; }
    std::size_t Size() const { return m_bytes == nullptr ? 0 : m_size; }

  private:
    const std::uint8_t* m_bytes = nullptr;
    std::size_t m_size = 0;
};

}  // namespace floor_detail

// false when the file cannot be read.
inline bool FloorRows(const FloorFile& file, FloorSink& sink) {
    using namespace floor_detail;
    const Mapped mapped(file.DataPath);
    const std::size_t length = file.WithTime ? 32 : 28;
    if (mapped.Size() < length) {
        return false;
    }
    const std::uint8_t* bytes = mapped.Bytes();
    const std::size_t header = qfile::LoadU16Le(bytes + 2);
    const std::size_t records = std::min(header > 0 ? header - 1 : 0, mapped.Size() / length - 1);
    const std::size_t rowLength = file.Prefix.size() + 10 + 9 + 6 * (cli::MaxFloatText + 1) + 2;
    std::uint32_t lastDate = 0;
    char date[10] = {};
    for (std::size_t r = 1; r <= records; ++r) {
        const std::uint8_t* record = bytes + r * length;
        char* p = sink.Reserve(rowLength);
        std::memcpy(p, file.Prefix.data(), file.Prefix.size());
        p += file.Prefix.size();
        const std::uint32_t dateBits = qfile::LoadU32Le(record);
        if (dateBits != lastDate) {
            lastDate = dateBits;
            FileDate(date, static_cast<std::uint32_t>(Value(record)));
        }
        std::memcpy(p, date, 10);
        p += 10;
        *p++ = ',';
        const std::uint8_t* field = record + 4;
        if (file.WithTime) {
            p = FileTime(p, static_cast<std::uint32_t>(Value(field)));
            field += 4;
        }
        for (int k = 0; k < 6; ++k, field += 4) {
            *p++ = ',';
            p = cli::WriteShortestFloat(p, Value(field));
        }
        *p++ = '\n';
        sink.Commit(p);
    }
    return true;
}

// The plain read of one file; false when it cannot be opened.
inline bool PlainRead(const std::string& path, FloorSink& sink, std::vector<char>& buffer) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    buffer.resize(128 * 1024);
    ssize_t got = 0;
    while ((got = ::read(descriptor, buffer.data(), buffer.size())) > 0) {
        sink.Raw(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(descriptor);
    return got == 0;
}

}  // namespace bench
