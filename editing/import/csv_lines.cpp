/*
 * Hands out lines one at a time as views, from a text in memory or from a descriptor read block by
 * block. Next returns false both at the end and on a problem, and Problem tells the two apart. A
 * problem is final, as later calls return false too. A view from DescriptorLines points into its
 * buffer, so it holds only until the next call.
 */
#include "editing/import/csv_lines.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "editing/import/csv_bars.h"

namespace editing {

bool LineSource::Refuse() {
    m_problem =
        "is longer than " + std::to_string(MaxCsvLineBytes / 1024) + " KB; no line of bars is so long";
    m_ofLine = true;
    return false;
}

bool TextLines::Next(std::string_view& line) {
    if (m_pos >= m_text.size() || !m_problem.empty()) {
        return false;
    }
    const std::size_t end = std::min(m_text.find('\n', m_pos), m_text.size());
    // Exactly 65536 bytes still pass; a '\r' before the line end counts and stays in the line.
    if (end - m_pos > MaxCsvLineBytes) {
        return Refuse();
    }
    line = m_text.substr(m_pos, end - m_pos);
    m_pos = end + 1;
    return true;
}

bool DescriptorLines::Next(std::string_view& line) {
    for (;;) {
        if (!m_problem.empty()) {
            return false;
        }
        const std::size_t end = m_buffer.find('\n', m_scanned);
        if (end != std::string::npos) {
            if (end - m_start > MaxCsvLineBytes) {
                return Refuse();
            }
            line = std::string_view(m_buffer).substr(m_start, end - m_start);
            m_start = end + 1;
            m_scanned = m_start;
            return true;
        }
        // No line end up to here, so after Fill only the new block is searched.
        m_scanned = m_buffer.size();
        if (m_buffer.size() - m_start > MaxCsvLineBytes) {
            return Refuse();
        }
        if (m_ended) {
            if (m_start >= m_buffer.size()) {
                return false;
            }
            line = std::string_view(m_buffer).substr(m_start);
            m_start = m_buffer.size();
            return true;
        }
        Fill();
    }
}

void DescriptorLines::Fill() {
    m_buffer.erase(0, m_start);
    // Must come before m_start is zeroed, as it shifts by the bytes erased.
    m_scanned -= m_start;
    m_start = 0;
    const std::size_t had = m_buffer.size();
    m_buffer.resize(had + Block);
    ssize_t n = -1;
    do {
        n = ::read(m_fd, m_buffer.data() + had, Block);
    } while (n < 0 && errno == EINTR);
    // Keeps only the bytes read; a failed read (-1) adds none.
    m_buffer.resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    if (n < 0) {
        m_problem = std::string("cannot be read: ") + std::strerror(errno);
    } else if (n == 0) {
        m_ended = true;
    } else if ((m_total += n) > MaxCsvBytes) {
        m_problem = "is larger than " + std::to_string(MaxCsvBytes >> 20) + " MB";
    }
}

}  // namespace editing
