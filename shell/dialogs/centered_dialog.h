#pragma once

#include <QDialog>

namespace shell {

// Base of every dialog of the program: each time it opens it centres itself on the screen it is on
// (not on its owner) with CenterRectOnScreen. The focus stays where Qt puts it by default.
class CCenteredDialog : public QDialog {
    Q_OBJECT
  public:
    explicit CCenteredDialog(QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;
};

// Moves a top-level window to the centre of the screen it is on, keeping its size.
void CenterWindowOnScreen(QWidget* window);

}  // namespace shell
