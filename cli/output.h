#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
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
        if (text.empty()) {
            return;
        }
        char* out = Reserve(text.size());
        std::memcpy(out, text.data(), text.size());
        m_used += text.size();
        if (m_used >= FlushSize) {
            Flush();
        }
    }
    void Write(char c) {
        *Reserve(1) = c;
        ++m_used;
    }
    // Writes what is buffered; false when the stream refused it.
    bool Flush();
    bool Failed() const { return m_failed; }

    // Room for size characters at the end of the buffer, to format into without a copy; Commit then
    // keeps what was written up to end. Call FlushIfFull after a run of them.
    char* Reserve(std::size_t size) {
        if (m_buffer.size() - m_used < size) {
            m_buffer.resize(std::max(2 * m_buffer.size(), m_used + size));
        }
        return m_buffer.data() + m_used;
    }
    void Commit(const char* end) { m_used = static_cast<std::size_t>(end - m_buffer.data()); }
    void FlushIfFull() {
        if (m_used >= FlushSize) {
            Flush();
        }
    }

  private:
    static constexpr std::size_t FlushSize = 1 << 16;

    std::FILE* m_stream = nullptr;
    std::string* m_text = nullptr;
    std::string m_buffer;  // written up to m_used; its size is the room
    std::size_t m_used = 0;
    bool m_failed = false;
};

}  // namespace cli
