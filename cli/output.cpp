/*
 * Hands the buffered characters on to the string or stream.
 */
#include "cli/output.h"

namespace cli {

bool Output::Flush() {
    if (m_used == 0) {
        return !m_failed;
    }
    if (m_text != nullptr) {
        m_text->append(m_buffer.data(), m_used);
    } else if (m_stream != nullptr) {
        if (std::fwrite(m_buffer.data(), 1, m_used, m_stream) != m_used || std::fflush(m_stream) != 0) {
            m_failed = true;
        }
    }
    // Emptied even after a failed write; m_failed stays set, so later calls still return false.
    m_used = 0;
    return !m_failed;
}

}  // namespace cli
