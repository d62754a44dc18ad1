#pragma once

#include <QString>

#include "shell/dialogs/centered_dialog.h"

namespace shell {

// The About box: the program's name and version, what it does, the legal notice and the icon.
class CAboutDlg : public CCenteredDialog {
    Q_OBJECT
  public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // The legal notice: a sentence that the program is protected by law, two line breaks, then the
    // MetaStock and CompuTrac trademark notices.
    const QString& LegalNotice() const { return m_legalNotice; }

    static QString LegalProtectionText();
    static QString MetaStockNotice();
    static QString CompuTracNotice();

  private:
    QString m_legalNotice;
};

}  // namespace shell
