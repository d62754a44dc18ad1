#pragma once

#include <QString>

#include "shell/dialogs/centered_dialog.h"

class QPlainTextEdit;

namespace shell {

// "About Selected Quote Series": the report on the files behind a security, in a read-only text
// view inside the group "About Your Data", so that it can be selected and copied, and an OK button.
class CAboutSeriesDlg : public shell::CCenteredDialog {
    Q_OBJECT
  public:
    explicit CAboutSeriesDlg(const QString& report, QWidget* parent = nullptr);

    const QString& Report() const { return m_report; }

  private:
    QString m_report;
    QPlainTextEdit* m_text;
};

}  // namespace shell
