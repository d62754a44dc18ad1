#pragma once

#include <QLineEdit>

namespace shell {

// A line edit that lets through only the typed characters its subclass accepts: any other beeps and
// is dropped, whether typed or composed by an input method. Keys with Ctrl, Alt or Meta held are
// shortcuts and mnemonics, not typing, and pasted text is not filtered.
class CFilteredLineEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit CFilteredLineEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}

  protected:
    virtual bool AcceptsTyped(QChar c) const = 0;

    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

  private:
    bool AllAccepted(const QString& text) const;
};

}  // namespace shell
