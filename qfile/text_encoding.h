#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Names and symbols in portfolio files are 8-bit text in the code page of the program that wrote
// them. This converts between that code page and UTF-8 with the C library's iconv.
namespace qfile {

// The code pages offered by name: the name iconv (and ICU) knows, and the name shown to the user.
struct KnownEncoding {
    const char* Name;
    const char* Label;
};
inline constexpr std::array<KnownEncoding, 12> KnownEncodings = {{
    {"windows-1252", "Western (Windows-1252)"},
    {"windows-1250", "Central European (Windows-1250)"},
    {"windows-1251", "Cyrillic (Windows-1251)"},
    {"windows-1253", "Greek (Windows-1253)"},
    {"windows-1254", "Turkish (Windows-1254)"},
    {"windows-1256", "Arabic (Windows-1256)"},
    {"windows-1257", "Baltic (Windows-1257)"},
    {"ISO-8859-1", "Western (ISO 8859-1)"},
    {"ISO-8859-2", "Central European (ISO 8859-2)"},
    {"ISO-8859-5", "Cyrillic (ISO 8859-5)"},
    {"ISO-8859-7", "Greek (ISO 8859-7)"},
    {"ISO-8859-9", "Turkish (ISO 8859-9)"},
}};
inline constexpr const char* DefaultEncoding = "windows-1252";

class TextCodec {
  public:
    // A codec for the named encoding (any name iconv knows, "CP1251", "windows-1251", "ISO-8859-5"),
    // when it is one that keeps ASCII as it is, one byte a character, as portfolio files need;
    // nullopt otherwise. The converters of a code page offered (KnownEncodings) are opened only for
    // the first text with a byte above ASCII; any other name is tried at once.
    static std::optional<TextCodec> Open(std::string_view name);

    const std::string& Name() const { return m_name; }
    // The file's bytes as UTF-8; a byte the code page has no character for becomes U+FFFD.
    std::string ToUtf8(std::string_view bytes) const;
    // UTF-8 text in the code page; nullopt when the text is not UTF-8 or holds a character the
    // code page cannot write.
    std::optional<std::string> FromUtf8(std::string_view text) const;

  private:
    struct Converters;
    TextCodec(std::string name, std::shared_ptr<Converters> converters);

    std::string m_name;
    std::shared_ptr<Converters> m_converters;
};

// Told of each opening of a codec's converters (the code page's name), so tests can see when the
// code-page modules are loaded. An empty function turns it off.
using ConverterTrace = std::function<void(const std::string& name)>;
void SetConverterTrace(ConverterTrace trace);

}  // namespace qfile
