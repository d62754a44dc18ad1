/*
 * Holds the program's command texts, menu layout and toolbar layout as read-only tables, and looks
 * texts up by command id or by submenu text. The tables keep the English source strings, merely
 * marked for translation; ResourceText turns one into the user's language at the moment it is
 * asked for. The menu table hands out its raw strings, so a caller has to pass them through
 * ResourceText, while the prompt and name lookups return text already translated. Command ids tie
 * the tables together: every id in the menu, and every nonzero one in the toolbar, has a row with
 * its prompt and name.
 */
#include "shell/app_resources.h"

#include <QCoreApplication>

#include "shell/command_ids.h"

namespace shell {
namespace {

// One command's two texts, both in English. The pointers refer to string literals, so they stay
// valid for the whole run and nobody frees them.
struct CommandStrings {
    int Id;
    // The longer sentence that CommandPrompt translates and returns.
    const char* Prompt;
    // The short form that CommandName returns. It has no mnemonic or shortcut, unlike the menu's
    // text for the same command: "Edit" here, "&Edit...\tEnter" there.
    const char* Name;
};

// QT_TRANSLATE_NOOP yields its literal unchanged and only lets Qt's lupdate tool find it, so this
// array needs no translator to be installed when it is set up. The context has to be the same
// "shell::AppResources" that ResourceText asks with; a text marked under another context would not
// be found and would stay English. Row order has no effect, but a second row with the same id
// would never be reached.
const CommandStrings kCommandStrings[] = {
    {ID_QUOTES_EDIT, QT_TRANSLATE_NOOP("shell::AppResources", "Edit the selected day's data"),
     QT_TRANSLATE_NOOP("shell::AppResources", "Edit")},
    {ID_QUOTES_SPLIT, QT_TRANSLATE_NOOP("shell::AppResources", "Enter a split"),
     QT_TRANSLATE_NOOP("shell::AppResources", "Split")},
    {ID_QUOTES_ADJUST, QT_TRANSLATE_NOOP("shell::AppResources", "Scale the volume or price"),
     QT_TRANSLATE_NOOP("shell::AppResources", "Adjust")},
    {ID_QUOTES_ABOUT, QT_TRANSLATE_NOOP("shell::AppResources", "Facts about the selected quote series"),
     QT_TRANSLATE_NOOP("shell::AppResources", "About Quote Series")},
    {ID_QUOTES_DELETE, QT_TRANSLATE_NOOP("shell::AppResources", "Delete a single quote"),
     QT_TRANSLATE_NOOP("shell::AppResources", "Delete")},
    {ID_PORTFOLIO_SPLIT_SEARCH,
     QT_TRANSLATE_NOOP("shell::AppResources", "Search this portfolio for possible splits"),
     QT_TRANSLATE_NOOP("shell::AppResources", "Split Search")},
    {ID_QUOTES_UNDO,
     QT_TRANSLATE_NOOP("shell::AppResources", "Restore the data as it was before the last change"),
     QT_TRANSLATE_NOOP("shell::AppResources", "Undo Last Change")},
    {ID_PORTFOLIO_CHECK_DATA,
     QT_TRANSLATE_NOOP("shell::AppResources",
                       "Check this portfolio's data for damaged bars and disagreeing files"),
     QT_TRANSLATE_NOOP("shell::AppResources", "Check Data")},
    {ID_VIEW_CHART, QT_TRANSLATE_NOOP("shell::AppResources", "Show or hide the price chart under the quotes"),
     QT_TRANSLATE_NOOP("shell::AppResources", "Chart")},
    {ID_VIEW_CHART_BARS, QT_TRANSLATE_NOOP("shell::AppResources", "Draw the chart as OHLC bars"),
     QT_TRANSLATE_NOOP("shell::AppResources", "OHLC Bars")},
    {ID_VIEW_CHART_CANDLES, QT_TRANSLATE_NOOP("shell::AppResources", "Draw the chart as candlesticks"),
     QT_TRANSLATE_NOOP("shell::AppResources", "Candlesticks")},
    {ID_PORTFOLIO_NEW_FROM_CSV,
     QT_TRANSLATE_NOOP("shell::AppResources", "Add a security to this portfolio with the bars of a CSV file"),
     QT_TRANSLATE_NOOP("shell::AppResources", "New Security from CSV")},
    {ID_PORTFOLIO_UPDATE_FROM_CSV,
     QT_TRANSLATE_NOOP("shell::AppResources",
                       "Add the bars of daily files of many securities to this portfolio's securities"),
     QT_TRANSLATE_NOOP("shell::AppResources", "Update from CSV Files")},
    {ID_PORTFOLIO_COPY_SECURITY,
     QT_TRANSLATE_NOOP("shell::AppResources", "Copy the selected security into another portfolio"),
     QT_TRANSLATE_NOOP("shell::AppResources", "Copy Security To")},
    {ID_PORTFOLIO_MOVE_SECURITY,
     QT_TRANSLATE_NOOP("shell::AppResources", "Move the selected security into another portfolio"),
     QT_TRANSLATE_NOOP("shell::AppResources", "Move Security To")},
    {ID_PORTFOLIO_REMOVE_SECURITY,
     QT_TRANSLATE_NOOP("shell::AppResources", "Take the selected security out of this portfolio's indexes"),
     QT_TRANSLATE_NOOP("shell::AppResources", "Remove Security")},
    {ID_QUOTES_CONVERT,
     QT_TRANSLATE_NOOP("shell::AppResources", "Make a new security of weekly, monthly or longer bars"),
     QT_TRANSLATE_NOOP("shell::AppResources", "Convert Periodicity")},
    {ID_QUOTES_HISTORY,
     QT_TRANSLATE_NOOP("shell::AppResources",
                       "List the states of the selected security its changes replaced"),
     QT_TRANSLATE_NOOP("shell::AppResources", "History")},
    {ID_QUOTES_APPEND_FROM_CSV,
     QT_TRANSLATE_NOOP("shell::AppResources", "Add the bars of a CSV file to the selected security"),
     QT_TRANSLATE_NOOP("shell::AppResources", "Append from CSV")},
    {ID_APP_ABOUT,
     QT_TRANSLATE_NOOP("shell::AppResources", "Display program information, version number and copyright"),
     QT_TRANSLATE_NOOP("shell::AppResources", "About Barvane")},
    {ID_APP_EXIT, QT_TRANSLATE_NOOP("shell::AppResources", "Quit the application"),
     QT_TRANSLATE_NOOP("shell::AppResources", "Exit")},
    {ID_HELP_INDEX, QT_TRANSLATE_NOOP("shell::AppResources", "List Help topics"),
     QT_TRANSLATE_NOOP("shell::AppResources", "Help Index")},
    {ID_VIEW_TOOLBAR, QT_TRANSLATE_NOOP("shell::AppResources", "Show or hide the toolbar"),
     QT_TRANSLATE_NOOP("shell::AppResources", "Toggle Toolbar")},
    {ID_VIEW_STATUS_BAR, QT_TRANSLATE_NOOP("shell::AppResources", "Show or hide the status bar"),
     QT_TRANSLATE_NOOP("shell::AppResources", "Toggle Status Bar")},
};

// Searches from the top and returns a pointer into the static table, which the caller must not
// free. Null means that the id has no texts, so callers have to test for it.
const CommandStrings* FindStrings(int id) {
    for (const CommandStrings& s : kCommandStrings) {
        if (s.Id == id) return &s;
    }
    // ID_FILE_NEW and ID_FILE_OPEN, for example, are handled by the application but have no row of
    // their own here.
    return nullptr;
}

}  // namespace

// Each row is one menu item, and rows belong together by repeating the same Popup text, and the
// same Submenu text where there is one. Those strings therefore have to match exactly, mnemonic
// included: "&View" in five rows, "Chart St&yle" in two of them. The rows of "&Portfolio" and
// "&Quotes" all start grayed; those of the other popups start enabled.
const std::vector<MenuItemResource>& MainMenuResource() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Rows that stop after the two flags get a null Submenu from the member's default and
    // sit directly in the popup.
    static const std::vector<MenuItemResource> menu = {
        {QT_TRANSLATE_NOOP("shell::AppResources", "&Barvane"),
         QT_TRANSLATE_NOOP("shell::AppResources", "E&xit"), ID_APP_EXIT, false, false},
        {QT_TRANSLATE_NOOP("shell::AppResources", "&View"),
         QT_TRANSLATE_NOOP("shell::AppResources", "&Toolbar"), ID_VIEW_TOOLBAR, false, false},
        {QT_TRANSLATE_NOOP("shell::AppResources", "&View"),
         QT_TRANSLATE_NOOP("shell::AppResources", "&Status Bar"), ID_VIEW_STATUS_BAR, false, false},
        {QT_TRANSLATE_NOOP("shell::AppResources", "&View"),
         QT_TRANSLATE_NOOP("shell::AppResources", "&Chart"), ID_VIEW_CHART, true, false},
        {QT_TRANSLATE_NOOP("shell::AppResources", "&View"),
         QT_TRANSLATE_NOOP("shell::AppResources", "&OHLC Bars"), ID_VIEW_CHART_BARS, false, false,
         QT_TRANSLATE_NOOP("shell::AppResources", "Chart St&yle")},
        {QT_TRANSLATE_NOOP("shell::AppResources", "&View"),
         QT_TRANSLATE_NOOP("shell::AppResources", "&Candlesticks"), ID_VIEW_CHART_CANDLES, false, false,
         QT_TRANSLATE_NOOP("shell::AppResources", "Chart St&yle")},
        {QT_TRANSLATE_NOOP("shell::AppResources", "&Portfolio"),
         QT_TRANSLATE_NOOP("shell::AppResources", "&New Security from CSV..."), ID_PORTFOLIO_NEW_FROM_CSV,
         false, true},
        {QT_TRANSLATE_NOOP("shell::AppResources", "&Portfolio"),
         QT_TRANSLATE_NOOP("shell::AppResources", "&Update from CSV Files..."), ID_PORTFOLIO_UPDATE_FROM_CSV,
         false, true},
        {QT_TRANSLATE_NOOP("shell::AppResources", "&Portfolio"),
         QT_TRANSLATE_NOOP("shell::AppResources", "Cop&y Security To..."), ID_PORTFOLIO_COPY_SECURITY, false,
         true},
        {QT_TRANSLATE_NOOP("shell::AppResources", "&Portfolio"),
         QT_TRANSLATE_NOOP("shell::AppResources", "&Move Security To..."), ID_PORTFOLIO_MOVE_SECURITY, false,
         true},
        {QT_TRANSLATE_NOOP("shell::AppResources", "&Portfolio"),
         QT_TRANSLATE_NOOP("shell::AppResources", "&Remove Security..."), ID_PORTFOLIO_REMOVE_SECURITY, false,
         true},
        {QT_TRANSLATE_NOOP("shell::AppResources", "&Portfolio"),
         QT_TRANSLATE_NOOP("shell::AppResources", "&Split Search..."), ID_PORTFOLIO_SPLIT_SEARCH, false,
         true},
        {QT_TRANSLATE_NOOP("shell::AppResources", "&Portfolio"),
         QT_TRANSLATE_NOOP("shell::AppResources", "&Check Data..."), ID_PORTFOLIO_CHECK_DATA, false, true},
        {QT_TRANSLATE_NOOP("shell::AppResources", "&Quotes"),
         QT_TRANSLATE_NOOP("shell::AppResources", "&Edit...\tEnter"), ID_QUOTES_EDIT, false, true},
        {QT_TRANSLATE_NOOP("shell::AppResources", "&Quotes"),
         QT_TRANSLATE_NOOP("shell::AppResources", "&Split..."), ID_QUOTES_SPLIT, false, true},
        {QT_TRANSLATE_NOOP("shell::AppResources", "&Quotes"),
         QT_TRANSLATE_NOOP("shell::AppResources", "&Adjust..."), ID_QUOTES_ADJUST, false, true},
        {QT_TRANSLATE_NOOP("shell::AppResources", "&Quotes"),
         QT_TRANSLATE_NOOP("shell::AppResources", "&Delete...\tDel"), ID_QUOTES_DELETE, false, true},
        {QT_TRANSLATE_NOOP("shell::AppResources", "&Quotes"),
         QT_TRANSLATE_NOOP("shell::AppResources", "Append from &CSV..."), ID_QUOTES_APPEND_FROM_CSV, false,
         true},
        {QT_TRANSLATE_NOOP("shell::AppResources", "&Quotes"),
         QT_TRANSLATE_NOOP("shell::AppResources", "Con&vert Periodicity..."), ID_QUOTES_CONVERT, false, true},
        {QT_TRANSLATE_NOOP("shell::AppResources", "&Quotes"),
         QT_TRANSLATE_NOOP("shell::AppResources", "&Undo Last Change"), ID_QUOTES_UNDO, false, true},
        {QT_TRANSLATE_NOOP("shell::AppResources", "&Quotes"),
         QT_TRANSLATE_NOOP("shell::AppResources", "&History..."), ID_QUOTES_HISTORY, false, true},
        {QT_TRANSLATE_NOOP("shell::AppResources", "&Quotes"),
         QT_TRANSLATE_NOOP("shell::AppResources", "A&bout..."), ID_QUOTES_ABOUT, true, true},
        {QT_TRANSLATE_NOOP("shell::AppResources", "&Help"),
         QT_TRANSLATE_NOOP("shell::AppResources", "&Index\tF1"), ID_HELP_INDEX, false, false},
        {QT_TRANSLATE_NOOP("shell::AppResources", "&Help"),
         QT_TRANSLATE_NOOP("shell::AppResources", "&About Barvane..."), ID_APP_ABOUT, true, false},
    };
    return menu;
}

// Slots are listed in display order. A slot with id 0 and a null image is a separator, so the
// image must not be used before the id has been checked.
const std::vector<ToolbarSlotResource>& ToolbarResource() {
    // The paths point into the Qt resources that InitBarvaneResources registers; until that has
    // run, the images cannot be loaded.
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

// Looks a text up by its exact English source, including any "&" and "\t" part, so a text changed
// in a table loses its translation until the translation files follow. With no translation
// installed, Qt returns the source text itself.
QString ResourceText(const char* text) {
    // The text is a variable here, which lupdate cannot extract; that is why each table entry
    // carries its own QT_TRANSLATE_NOOP mark.
    return QCoreApplication::translate("shell::AppResources", text);
}

// Gives an empty string for an id without a row, so the caller need not check the id first.
QString CommandPrompt(int id) {
    const CommandStrings* s = FindStrings(id);
    return s ? ResourceText(s->Prompt) : QString();
}

// Works as CommandPrompt does, with the same empty result for an unknown id.
QString CommandName(int id) {
    const CommandStrings* s = FindStrings(id);
    return s ? ResourceText(s->Name) : QString();
}

// A submenu has no command id, so its untranslated text from the menu table serves as the key.
// Passing the translated title would find nothing in another language.
QString SubmenuPrompt(const char* submenu) {
    // Text has to equal the Submenu string of the menu rows character for character. It is only a
    // key and so is not marked for translation here; the menu rows already do that.
    static const struct {
        const char* Text;
        const char* Prompt;
    } kSubmenus[] = {
        {"Chart St&yle", QT_TRANSLATE_NOOP("shell::AppResources", "Choose how the chart draws its bars")},
    };
    for (const auto& entry : kSubmenus) {
        // qstrcmp accepts null pointers, so the null Submenu of an ordinary item matches no entry
        // and ends in the empty result.
        if (qstrcmp(entry.Text, submenu) == 0) return ResourceText(entry.Prompt);
    }
    return {};
}

QString ApplicationName() {
    return QStringLiteral("Barvane");
}

// The whole phrase is translated with its %1 in place and the version put in afterwards, so a
// translation can move the number. A version of "1.2" would give "Barvane Version 1.2" in English.
QString ApplicationVersionText() {
    return QCoreApplication::translate("shell::AppResources", "Barvane Version %1")
        .arg(QStringLiteral(BARVANE_VERSION));
}

}  // namespace shell
