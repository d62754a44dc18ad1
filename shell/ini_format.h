#pragma once

#include <QSettings>

namespace shell {

// A QSettings format that reads and writes plain Windows-style INI text: "[Section]" lines and
// "Key=Value" lines, values as they are. Qt's own INI format would percent-encode the blanks of
// "Recent File List" and quote values with commas, which other tools then cannot read.
QSettings::Format PlainIniFormat();

}  // namespace shell
