/*
 * Computes a digest block by block. Bytes gather in m_block until it holds 4096, then Fold mixes
 * them into m_hash together with the block's offset, unless they are all zeros. Value adds the
 * pending part block and the total length, and DigestText and ParseDigestText turn the result into
 * text and back.
 */
#include "editing/engine/content_digest.h"

#include <algorithm>
#include <cstring>

#include "qfile/little_endian.h"

namespace editing {
namespace {

constexpr std::uint64_t Prime = 0x100000001b3ULL;

std::uint64_t Mix(std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * Prime;
    return hash ^ (hash >> 29);
}

bool AllZero(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

void ContentDigest::Fold(const std::uint8_t* block, std::size_t size, std::uint64_t offset) {
    if (AllZero(block, size)) {
        return;
    }
    // A skipped block of zeros leaves no trace in m_hash, so the offset is what tells data at 4096
    // from the same data at 8192.
    m_hash = Mix(m_hash, offset);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        m_hash =
            Mix(m_hash, qfile::LoadU32Le(block + i) | (std::uint64_t{qfile::LoadU32Le(block + i + 4)} << 32));
    }
    for (; i < size; ++i) {
        // Bit 8 marks a single byte: a zero byte at the end goes in as 0x100, not as 0.
        m_hash = Mix(m_hash, 0x100U | block[i]);
    }
}

void ContentDigest::Add(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const std::size_t take = std::min(size, BlockSize - m_fill);
        std::memcpy(m_block + m_fill, data, take);
        m_fill += take;
        data += take;
        size -= take;
        m_size += take;
        if (m_fill == BlockSize) {
            Fold(m_block, BlockSize, m_size - BlockSize);
            m_fill = 0;
        }
    }
}

void ContentDigest::AddZeros(std::uint64_t count) {
    if (m_fill > 0) {
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count, BlockSize - m_fill));
        std::memset(m_block + m_fill, 0, take);
        m_fill += take;
        m_size += take;
        count -= take;
        if (m_fill == BlockSize) {
            Fold(m_block, BlockSize, m_size - BlockSize);
            m_fill = 0;
        }
    }
    // Whole blocks of zeros leave no trace but their length.
    const std::uint64_t whole = count - count % BlockSize;
    m_size += whole;
    count -= whole;
    std::memset(m_block, 0, static_cast<std::size_t>(count));
    m_fill = static_cast<std::size_t>(count);
    m_size += count;
}

std::uint64_t ContentDigest::Value() const {
    std::uint64_t hash = m_hash;
    if (m_fill > 0 && !AllZero(m_block, m_fill)) {
        // Fold changes m_hash, so it runs on a copy and more bytes can be added afterwards. After
        // Add has taken 5000 bytes, the pending 904 are folded at offset 4096.
        ContentDigest tail = *this;
        tail.Fold(m_block, m_fill, m_size - m_fill);
        hash = tail.m_hash;
    }
    // The length tells apart contents that differ only in how many zeros end them.
    return Mix(hash, m_size);
}

std::string DigestText(std::uint64_t value) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text(16, '0');
    // Filled from the right, so leading zeros stay: 255 gives 00000000000000ff.
    for (int i = 15; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = Digits[value & 15U];
        value >>= 4;
    }
    return text;
}

// Uppercase digits are refused, as DigestText writes none. When a character is refused, value has
// already been overwritten.
bool ParseDigestText(const std::string& text, std::uint64_t& value) {
    if (text.size() != 16) {
        return false;
    }
    value = 0;
    for (char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            return false;
        }
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    return true;
}

}  // namespace editing
