/*
 * Empties the text buffer into the string or the stream; a refused write sets m_failed, which
 * stays set for later calls.
 */
#include "cli/output.h"

namespace cli {

bool Output::Flush() {
    if (m_buffer.empty()) {
        return !m_failed;
    }
    if (m_text != nullptr) {
        m_text->append(m_buffer);
    } else if (m_stream != nullptr) {
        if (std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_stream) != m_buffer.size() ||
            std::fflush(m_stream) != 0) {
            m_failed = true;
        }
    }
    // Cleared after a failed write too, so refused text is not sent again and the buffer does not
    // keep growing.
    m_buffer.clear();
    return !m_failed;
}

}  // namespace cli
