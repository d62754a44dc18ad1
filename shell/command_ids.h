#pragma once

// Command ids of the menu, the toolbar and the accelerators. The program's own commands take the
// numbers 32771 and up; the standard ones keep the numbers every MFC-style shell gives them, so that
// the ids stay the same in every dialog and log.
namespace shell {

// Program commands.
inline constexpr int ID_QUOTES_EDIT = 32771;
inline constexpr int ID_QUOTES_SPLIT = 32772;
inline constexpr int ID_QUOTES_ADJUST = 32773;
inline constexpr int ID_QUOTES_ABOUT = 32774;
inline constexpr int ID_QUOTES_DELETE = 32775;
inline constexpr int ID_PORTFOLIO_SPLIT_SEARCH = 32776;
inline constexpr int ID_QUOTES_UNDO = 32777;
// View menu: the chart pane under the quotes grid, and its style.
inline constexpr int ID_VIEW_CHART = 32800;
inline constexpr int ID_VIEW_CHART_BARS = 32801;
inline constexpr int ID_VIEW_CHART_CANDLES = 32802;
inline constexpr int ID_PORTFOLIO_NEW_FROM_CSV = 32778;
inline constexpr int ID_QUOTES_APPEND_FROM_CSV = 32779;
inline constexpr int ID_PORTFOLIO_CHECK_DATA = 32780;
inline constexpr int ID_PORTFOLIO_UPDATE_FROM_CSV = 32781;
// Keeping a portfolio: securities copied, moved and removed, other periods made, the history shown.
inline constexpr int ID_PORTFOLIO_COPY_SECURITY = 32782;
inline constexpr int ID_PORTFOLIO_MOVE_SECURITY = 32783;
inline constexpr int ID_PORTFOLIO_REMOVE_SECURITY = 32784;
inline constexpr int ID_QUOTES_CONVERT = 32785;
inline constexpr int ID_QUOTES_HISTORY = 32786;

// Standard commands.
inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_HELP_INDEX = 57666;
inline constexpr int ID_NEXT_PANE = 57680;
inline constexpr int ID_PREV_PANE = 57681;
inline constexpr int ID_VIEW_TOOLBAR = 59392;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;

// Status bar panes after the message pane.
inline constexpr int ID_INDICATOR_SYMBOLS = 1;
inline constexpr int ID_INDICATOR_QUOTES = 3;

// Dialog results and control ids shared by all dialogs.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Controls of the About box.
inline constexpr int IDC_ABOUT_NOTICE = 1004;

}  // namespace shell
