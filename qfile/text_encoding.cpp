/*
 * Converts text through a pair of iconv descriptors, one for each direction. Open creates both and
 * accepts the encoding only after a trial conversion of printable ASCII. Both directions run
 * through Convert, which stops at the first input it cannot handle and leaves the view there.
 * ToUtf8 then substitutes a mark and resumes, while FromUtf8 gives up on the whole text.
 */
#include "qfile/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace qfile {

// The value -1 is what iconv_open returns on failure, so the destructor can clean up even when
// just one of the two was opened.
struct TextCodec::Converters {
    iconv_t ToUtf8 = reinterpret_cast<iconv_t>(-1);
    iconv_t FromUtf8 = reinterpret_cast<iconv_t>(-1);

    Converters() = default;
    Converters(const Converters&) = delete;
    Converters& operator=(const Converters&) = delete;
    ~Converters() {
        for (iconv_t cd : {ToUtf8, FromUtf8}) {
            if (cd != reinterpret_cast<iconv_t>(-1)) {
                iconv_close(cd);
            }
        }
    }
};

namespace {

constexpr const char* Utf8 = "UTF-8";
constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

enum class Step { Done, BadInput, Failed };

// Converts as much of input as the converter takes into output; input is advanced past what was used.
Step Convert(iconv_t cd, std::string_view& input, std::string& output) {
    // Puts the descriptor back in its initial state, since an earlier conversion may have stopped
    // midway.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::vector<char> buffer(4 * input.size() + 16);
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    while (true) {
        char* out = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t result = iconv(cd, inLeft > 0 ? &in : nullptr, &inLeft, &out, &outLeft);
        // Output is kept before the result is checked, because iconv may have converted good text
        // ahead of an error.
        output.append(buffer.data(), static_cast<std::size_t>(out - buffer.data()));
        if (result != static_cast<std::size_t>(-1)) {
            if (inLeft == 0) {
                // Flush any shift state.
                out = buffer.data();
                outLeft = buffer.size();
                iconv(cd, nullptr, nullptr, &out, &outLeft);
                output.append(buffer.data(), static_cast<std::size_t>(out - buffer.data()));
                input = {};
                return Step::Done;
            }
            continue;
        }
        const int error = errno;
        // On bad input the view now starts at the offending byte, which lets ToUtf8 skip just that
        // one.
        input = std::string_view(in, inLeft);
        if (error == E2BIG) {
            // The full buffer has already been appended, so the next round starts with all of it
            // free.
            continue;
        }
        // EILSEQ is an invalid sequence, EINVAL one cut off at the end of the input.
        return error == EILSEQ || error == EINVAL ? Step::BadInput : Step::Failed;
    }
}

}  // namespace

// Copies of a codec share the same descriptors, and even the const conversions change their state,
// so copies must not convert at the same time on different threads.
TextCodec::TextCodec(std::string name, std::shared_ptr<Converters> converters)
    : m_name(std::move(name)), m_converters(std::move(converters)) {}

std::optional<TextCodec> TextCodec::Open(std::string_view name) {
    const std::string code(name);
    if (code.empty()) {
        return std::nullopt;
    }
    auto converters = std::make_shared<Converters>();
    converters->ToUtf8 = iconv_open(Utf8, code.c_str());
    converters->FromUtf8 = iconv_open(code.c_str(), Utf8);
    if (converters->ToUtf8 == reinterpret_cast<iconv_t>(-1) ||
        converters->FromUtf8 == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    TextCodec codec(code, std::move(converters));
    // The files' structure is ASCII: the code page must leave printable ASCII as it is.
    std::string ascii;
    for (char c = ' '; c <= '~'; ++c) {
        ascii.push_back(c);
    }
    // An encoding such as UTF-16 fails here, as it uses two bytes for each of these characters. A
    // nullopt from FromUtf8 also compares unequal.
    if (codec.ToUtf8(ascii) != ascii || codec.FromUtf8(ascii) != ascii) {
        return std::nullopt;
    }
    return codec;
}

std::string TextCodec::ToUtf8(std::string_view bytes) const {
    std::string result;
    while (!bytes.empty()) {
        if (Convert(m_converters->ToUtf8, bytes, result) == Step::Done) {
            break;
        }
        // A byte without a character: mark it and go on after it.
        result.append(ReplacementCharacter);
        // Each failed round uses up at least one byte, so the loop ends.
        if (!bytes.empty()) {
            bytes.remove_prefix(1);
        }
    }
    return result;
}

std::optional<std::string> TextCodec::FromUtf8(std::string_view text) const {
    std::string result;
    if (Convert(m_converters->FromUtf8, text, result) != Step::Done) {
        return std::nullopt;
    }
    return result;
}

}  // namespace qfile
