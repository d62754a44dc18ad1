#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace cli {

// Buffered text output to a stream, or into a string (for tests). Large exports write through a
// buffer of their own rather than one call per value.
class Output {
  public:
    explicit Output(std::FILE* stream) : m_stream(stream) {}
    explicit Output(std::string* text) : m_text(text) {}
    ~Output() { Flush(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void Write(std::string_view text) {
        m_buffer.append(text);
        if (m_buffer.size() >= FlushSize) {
            Flush();
        }
    }
    void Write(char c) { m_buffer.push_back(c); }
    // Writes what is buffered; false when the stream refused it.
    bool Flush();
    bool Failed() const { return m_failed; }

    // The buffer itself, to format into without a copy; call FlushIfFull after appending.
    std::string& Buffer() { return m_buffer; }
    void FlushIfFull() {
        if (m_buffer.size() >= FlushSize) {
            Flush();
        }
    }

  private:
    static constexpr std::size_t FlushSize = 1 << 16;

    std::FILE* m_stream = nullptr;
    std::string* m_text = nullptr;
    std::string m_buffer;
    bool m_failed = false;
};

}  // namespace cli
