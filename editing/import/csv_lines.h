#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The lines of a CSV text one after the other, without their line ends: of a text in memory, or read
// from a descriptor a block at a time, never holding more than one line and a block. A line longer
// than MaxCsvLineBytes ends the text with a problem, as does a failing read or a text past
// MaxCsvBytes.
namespace editing {

class LineSource {
  public:
    virtual ~LineSource() = default;
    // False at the end, or when the text cannot be read on (Problem says why).
    virtual bool Next(std::string_view& line) = 0;
    const std::string& Problem() const { return m_problem; }
    // Whether the problem is the next line's (too long), not the text's.
    bool OfNextLine() const { return m_ofLine; }

  protected:
    bool Refuse();

    std::string m_problem;
    bool m_ofLine = false;
};

class TextLines : public LineSource {
  public:
    explicit TextLines(std::string_view text) : m_text(text) {}
    bool Next(std::string_view& line) override;

  private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

class DescriptorLines : public LineSource {
  public:
    explicit DescriptorLines(int fd) : m_fd(fd) {}
    bool Next(std::string_view& line) override;

  private:
    // Drops the lines already given, then reads a block more.
    void Fill();

    static constexpr std::size_t Block = 64 * 1024;
    int m_fd;
    std::string m_buffer;
    std::size_t m_start = 0;    // where the next line begins
    std::size_t m_scanned = 0;  // searched for a line end up to here
    std::int64_t m_total = 0;
    bool m_ended = false;
};

}  // namespace editing
