#include "shell/ini_format.h"

#include <QIODevice>
#include <QTextStream>

namespace shell {
namespace {

bool ReadPlainIni(QIODevice& device, QSettings::SettingsMap& map) {
    QTextStream in(&device);
    in.setEncoding(QStringConverter::Utf8);
    QString section;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            section = (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) continue;  // not a key line: skipped, as Windows does
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        map.insert(section.isEmpty() ? key : section + u'/' + key, value);
    }
    return true;
}

bool WritePlainIni(QIODevice& device, const QSettings::SettingsMap& map) {
    QTextStream out(&device);
    out.setEncoding(QStringConverter::Utf8);
    QString section;
    bool first = true;
    // Keys come sorted, so each section's keys are together; top-level keys sort before sections
    // only by chance, so they are written first.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!it.key().contains(u'/')) out << it.key() << u'=' << it.value().toString() << u'\n';
    }
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const qsizetype slash = it.key().indexOf(u'/');
        if (slash < 0) continue;
        const QString keySection = it.key().left(slash);
        if (first || keySection != section) {
            if (!first) out << u'\n';
            out << "[" << keySection << "]\n";
            section = keySection;
            first = false;
        }
        QString value = it.value().toString();
        // A line break would end the entry early and start a bogus one.
        value.replace(u'\r', u' ').replace(u'\n', u' ');
        out << it.key().mid(slash + 1) << u'=' << value << u'\n';
    }
    out.flush();
    return out.status() == QTextStream::Ok;
}

}  // namespace

QSettings::Format PlainIniFormat() {
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("INI"), ReadPlainIni, WritePlainIni);
    return format;
}

}  // namespace shell
