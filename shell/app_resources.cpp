#include "shell/app_resources.h"

#include "shell/command_ids.h"

namespace shell {
namespace {

struct CommandStrings {
    int Id;
    const char* Prompt;
    const char* Name;
};

const CommandStrings kCommandStrings[] = {
    {ID_QUOTES_EDIT, "Edit the selected day's data", "Edit"},
    {ID_QUOTES_SPLIT, "Enter a split", "Split"},
    {ID_QUOTES_ADJUST, "Scale the volume or price", "Adjust"},
    {ID_QUOTES_ABOUT, "Facts about the selected quote series", "About Quote Series"},
    {ID_QUOTES_DELETE, "Delete a single quote", "Delete"},
    {ID_PORTFOLIO_SPLIT_SEARCH, "Search this portfolio for possible splits", "Split Search"},
    {ID_QUOTES_UNDO, "Restore the data as it was before the last change", "Undo Last Change"},
    {ID_PORTFOLIO_CHECK_DATA, "Check this portfolio's data for damaged bars and disagreeing files", "Check Data"},
    {ID_APP_ABOUT, "Display program information, version number and copyright", "About Barvane"},
    {ID_APP_EXIT, "Quit the application", "Exit"},
    {ID_HELP_INDEX, "List Help topics", "Help Index"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar", "Toggle Toolbar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar", "Toggle Status Bar"},
};

const CommandStrings* FindStrings(int id) {
    for (const CommandStrings& s : kCommandStrings) {
        if (s.Id == id) return &s;
    }
    return nullptr;
}

}  // namespace

const std::vector<MenuItemResource>& MainMenuResource() {
    static const std::vector<MenuItemResource> menu = {
        {"&Barvane", "E&xit", ID_APP_EXIT, false, false},
        {"&View", "&Toolbar", ID_VIEW_TOOLBAR, false, false},
        {"&View", "&Status Bar", ID_VIEW_STATUS_BAR, false, false},
        {"&Portfolio", "&Split Search...", ID_PORTFOLIO_SPLIT_SEARCH, false, true},
        {"&Portfolio", "&Check Data...", ID_PORTFOLIO_CHECK_DATA, false, true},
        {"&Quotes", "&Edit...", ID_QUOTES_EDIT, false, true},
        {"&Quotes", "&Split...", ID_QUOTES_SPLIT, false, true},
        {"&Quotes", "&Adjust...", ID_QUOTES_ADJUST, false, true},
        {"&Quotes", "&Delete...", ID_QUOTES_DELETE, false, true},
        {"&Quotes", "&Undo Last Change", ID_QUOTES_UNDO, false, true},
        {"&Quotes", "A&bout...", ID_QUOTES_ABOUT, true, true},
        {"&Help", "&Index\tF1", ID_HELP_INDEX, false, false},
        {"&Help", "&About Barvane...", ID_APP_ABOUT, true, false},
    };
    return menu;
}

const std::vector<ToolbarSlotResource>& ToolbarResource() {
    static const std::vector<ToolbarSlotResource> toolbar = {
        {ID_APP_EXIT, ":/icons/toolbar/exit.svg"},
        {0, nullptr},
        {ID_PORTFOLIO_SPLIT_SEARCH, ":/icons/toolbar/split_search.svg"},
        {ID_PORTFOLIO_CHECK_DATA, ":/icons/toolbar/check_data.svg"},
        {0, nullptr},
        {ID_QUOTES_EDIT, ":/icons/toolbar/edit.svg"},
        {ID_QUOTES_SPLIT, ":/icons/toolbar/split.svg"},
        {ID_QUOTES_ADJUST, ":/icons/toolbar/adjust.svg"},
        {ID_QUOTES_DELETE, ":/icons/toolbar/delete.svg"},
        {ID_QUOTES_UNDO, ":/icons/toolbar/undo.svg"},
        {ID_QUOTES_ABOUT, ":/icons/toolbar/quote_about.svg"},
        {0, nullptr},
        {ID_APP_ABOUT, ":/icons/toolbar/app_about.svg"},
    };
    return toolbar;
}

QString CommandPrompt(int id) {
    const CommandStrings* s = FindStrings(id);
    return s ? QString::fromUtf8(s->Prompt) : QString();
}

QString CommandName(int id) {
    const CommandStrings* s = FindStrings(id);
    return s ? QString::fromUtf8(s->Name) : QString();
}

QString ApplicationName() {
    return QStringLiteral("Barvane");
}

QString ApplicationVersionText() {
    return QStringLiteral("Barvane Version 1.4");
}

}  // namespace shell
