#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

// Every place where the desktop program touches the user's desktop beyond its own windows: message
// boxes, beeps, the settings file's location, the help page's location and opening a page in the
// browser. Each goes through one function here; tests replace them with hooks so that they can read
// the exact texts, count beeps and use temporary files, without a display and without blocking on a
// modal box.
namespace shell {

// Message box styles, combined with |.
inline constexpr unsigned MB_OK = 0x0000;
inline constexpr unsigned MB_OKCANCEL = 0x0001;
inline constexpr unsigned MB_YESNO = 0x0004;
inline constexpr unsigned MB_ICONSTOP = 0x0010;
inline constexpr unsigned MB_ICONQUESTION = 0x0020;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x0030;
inline constexpr unsigned MB_ICONASTERISK = 0x0040;
inline constexpr unsigned MB_BUTTON_MASK = 0x000F;
inline constexpr unsigned MB_ICON_MASK = 0x00F0;

// Beep types for MessageBeep: 0 is the default beep.
inline constexpr unsigned MB_DEFAULT_BEEP = 0x0000;

struct MessageBoxCall {
    QString Text;
    QString Caption;
    unsigned Type = MB_OK;
    QString Detail;  // shown below the text: the reason in words, or empty
};

// Shows a modal message box with the program's name as caption; returns the button pressed
// (IDOK, IDCANCEL, IDYES or IDNO). A parent of null means the program's main window. detail, when
// given, stands below the text in smaller words (why a command failed).
int BarvaneMessageBox(const QString& text, unsigned type = MB_OK, QWidget* parent = nullptr,
                      const QString& detail = QString());

// Sounds the desktop's beep; the type says which event it stands for.
void MessageBeep(unsigned type);

// Opens a page in the desktop's browser; false when nothing could start to open it. Where the desktop's
// opener (xdg-open) runs and then finds no program to show the page, failed runs a moment later.
bool OpenUrl(const QUrl& url, std::function<void()> failed = {});

// The settings file BARVANE.INI in the user's configuration folder.
QString SettingsFilePath();

// The installed help page; an empty text when it cannot be found.
QString HelpPagePath();

// Hooks that stand in for the desktop. An empty hook (or empty path) restores the real behaviour.
using MessageBoxHook = std::function<int(const MessageBoxCall&)>;
using BeepHook = std::function<void(unsigned)>;
using OpenUrlHook = std::function<bool(const QUrl&)>;
void SetMessageBoxHook(MessageBoxHook hook);
void SetBeepHook(BeepHook hook);
void SetOpenUrlHook(OpenUrlHook hook);
void SetSettingsFilePath(const QString& path);
void SetHelpPagePath(const QString& path);

// The main window, used as the owner of message boxes that name no parent.
void SetMainWindow(QWidget* window);
QWidget* MainWindow();

}  // namespace shell
