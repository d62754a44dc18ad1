#pragma once

#include <QString>
#include <vector>

namespace shell {

// The program's menu, toolbar and command texts.

// The tables' texts are in English; ResourceText gives one in the user's language.
struct MenuItemResource {
    const char* Popup;  // the popup's text, with its mnemonic
    const char* Text;   // the item's text; "\t" separates the shortcut shown
    int Id;
    bool SeparatorBefore;
    bool Grayed;  // initial state; the view enables these
    const char* Submenu = nullptr;  // the item sits in this submenu of the popup
};

struct ToolbarSlotResource {
    int Id;             // 0 for a separator
    const char* Image;  // resource path of the button's image
};

const std::vector<MenuItemResource>& MainMenuResource();
QString ResourceText(const char* text);
const std::vector<ToolbarSlotResource>& ToolbarResource();

// The prompt shown in the status bar's message pane while a menu item or toolbar button is
// highlighted, and the command's name shown as the toolbar button's tooltip.
QString CommandPrompt(int id);
QString CommandName(int id);
// The same for a submenu, by its text in the menu table.
QString SubmenuPrompt(const char* submenu);

// The application's name (a name, never translated) and its version text, as the About box and
// captions show them.
QString ApplicationName();
QString ApplicationVersionText();

}  // namespace shell
