#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A 64-bit digest of a file's contents, to tell whether a file is still the one a change read and
// whether a working file left by an interrupted change is whole. Contents are taken in blocks of 4 KiB
// at fixed offsets; blocks of zeros are left out, so a hole and the zeros read from it give the same
// digest and a sparse file is digested without reading its holes. Not a defence against a forger: a
// check that a file is as it was.
namespace editing {

class ContentDigest {
  public:
    static constexpr std::size_t BlockSize = 4096;

    void Add(const std::uint8_t* data, std::size_t size);
    void AddZeros(std::uint64_t count);

    std::uint64_t Size() const { return m_size; }
    // The digest of everything added so far.
    std::uint64_t Value() const;

    bool operator==(const ContentDigest& other) const {
        return m_size == other.m_size && Value() == other.Value();
    }

  private:
    void Fold(const std::uint8_t* block, std::size_t size, std::uint64_t offset);

    std::uint64_t m_hash = 0xcbf29ce484222325ULL;
    std::uint64_t m_size = 0;
    std::uint8_t m_block[BlockSize] = {};
    std::size_t m_fill = 0;
};

// The digest as 16 hexadecimal digits, and back.
std::string DigestText(std::uint64_t value);
bool ParseDigestText(const std::string& text, std::uint64_t& value);

}  // namespace editing
