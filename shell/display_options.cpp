/*
 * Keeps one date layout and one code page for the whole program and converts dates and names by
 * them. The setters change the shared Options, and the conversions look there on each call, so a
 * new choice applies from the next call on; text converted earlier is not redone.
 */
#include "shell/display_options.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QStringEncoder>

#include "editing/text/text_dates.h"
#include "qfile/text_encoding.h"

namespace shell {
namespace {

struct Options {
    editing::DateLayout Layout = editing::DateLayout::MonthDayYear;
    QString Encoding = QString::fromLatin1(qfile::DefaultEncoding);
};

// Built on first use, so it can be called while other static objects are still being set up.
Options& TheOptions() {
    static Options options;
    return options;
}

}  // namespace

editing::DateLayout ShownDateLayout() {
    return TheOptions().Layout;
}

void SetShownDateLayout(editing::DateLayout layout) {
    TheOptions().Layout = layout;
    // The editing code's own texts (problems, findings) show their dates as the windows do.
    editing::SetTextDateLayout(layout);
}

QString NamesEncoding() {
    return TheOptions().Encoding;
}

bool SetNamesEncoding(const QString& name) {
    const QByteArray latin = name.toLatin1();
    // Building a decoder is the test of the name; an unknown one leaves the current encoding in
    // place.
    if (name.isEmpty() || !QStringDecoder(latin.constData()).isValid()) return false;
    TheOptions().Encoding = name;
    return true;
}

QStringList OfferedEncodings() {
    QStringList names;
    for (const qfile::KnownEncoding& known : qfile::KnownEncodings) names << QString::fromLatin1(known.Name);
    return names;
}

QString EncodingLabel(const QString& name) {
    for (const qfile::KnownEncoding& known : qfile::KnownEncodings) {
        if (name.compare(QString::fromLatin1(known.Name), Qt::CaseInsensitive) == 0)
            return QCoreApplication::translate("shell::CodePages", known.Label);
    }
    return name;
}

QString DecodeName(std::string_view bytes) {
    QStringDecoder decoder(TheOptions().Encoding.toLatin1().constData());
    if (!decoder.isValid()) return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::optional<std::string> EncodeName(const QString& text) {
    QStringEncoder encoder(TheOptions().Encoding.toLatin1().constData());
    if (!encoder.isValid()) {
        return text.toStdString();
    }
    const QByteArray bytes = encoder.encode(text);
    // Decoding the bytes again catches a converter that puts in a substitute without reporting an
    // error: the text must come back unchanged.
    if (encoder.hasError() ||
        DecodeName(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))) != text) {
        return std::nullopt;
    }
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string EncodeNameLossy(const QString& text) {
    if (std::optional<std::string> exact = EncodeName(text)) return *exact;
    std::string bytes;
    // Going character by character confines the loss to those that do not fit: in windows-1252
    // "Łódź" becomes "?ód?", with ó in its code page byte.
    for (QChar c : text) bytes += EncodeName(QString(c)).value_or("?");
    return bytes;
}

QString FormatShownDate(qfile::DayNumber day) {
    return QString::fromStdString(editing::FormatLayoutDate(day, TheOptions().Layout));
}

qfile::DayNumber ReadShownDate(const QString& text) {
    return editing::ReadTypedDate(text.toStdString(), TheOptions().Layout);
}

}  // namespace shell
