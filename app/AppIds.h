// Identifiers of the application shell: resources, strings, panes, menus and the window-level
// commands of the main frame. The editing and simulation commands keep their ids in the view,
// the document and the simulation (Delete and Copy, which the focused output tab also takes,
// included); the frame sends those numbers on unchanged.
#pragma once

namespace AppId {

// Resources (pictures, dialog, menus).
constexpr int IDR_MAINFRAME = 128;          // frame icon and title
constexpr int IDR_TLRTYPE = 129;            // document icon and the document-type strings
constexpr int IDB_ABOUT = 214;              // picture of the About box
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDR_POPUP_MDITABS = 189;      // document-tab context menu
constexpr int IDR_POPUP_DROP_MDITABS = 190; // menu after a tab is dropped outside its row
constexpr int IDR_WINDOWS_MENU = 191;       // window-switch menu

// String settings of the About box and the settings location.
constexpr int IDS_AUTHOR = 100;
constexpr int IDS_PROJECT_ADDRESS = 101;
constexpr int IDS_MAIL_ADDRESS = 102;
constexpr int IDS_COMPANY = 103;
constexpr int IDS_LICENSE_NAME = 104;
constexpr int IDS_SOFTWARE = 105;
constexpr int IDS_LICENSE_ADDRESS = 106;
constexpr int IDS_APP_TITLE = 57344;
constexpr int IDS_IDLE_MESSAGE = 57345;

// Controls of the About box.
constexpr int IDC_AUTHOR = 1078;
constexpr int IDC_SOFTWARE = 1079;
constexpr int IDC_LICENSE = 1080;
constexpr int IDC_PROJECT_LINK = 1081;
constexpr int IDC_MAIL_LINK = 1082;
constexpr int IDC_LICENSE_LINK = 1083;

// Panes.
constexpr int ID_VIEW_OUTPUTWND = 142;      // output pane and the command that shows it
constexpr int ID_STATUSBAR_PANE1 = 337;     // "Simulation Status"
constexpr int ID_VIEW_STATUS_BAR = 59393;   // status bar and its show/hide command
constexpr int ID_VIEW_ANALYSISWND = 32997;  // analysis pane and the command that shows it
constexpr int ID_VIEW_HISTORYWND = 33001;   // history pane of the token game and its command
constexpr int ID_VIEW_STATISTICSWND = 33022; // statistics pane and the command that shows it

// Window-level commands.
constexpr int ID_WINDOW_SWITCH = 330;
constexpr int ID_VIEW_FULLSCREEN = 336;
constexpr int ID_WINDOW_MANAGER = 477;
constexpr int ID_MDI_CANCEL = 32828;
constexpr int ID_MDI_NEW_HORZ_TAB_GROUP = 32987;
constexpr int ID_MDI_NEW_VERT_TAB_GROUP = 32988;
constexpr int ID_MDI_MOVE_TO_NEXT_GROUP = 32989;
constexpr int ID_MDI_MOVE_TO_PREV_GROUP = 32990;
constexpr int ID_WINDOW_SPLIT_ROWS = 32991;    // split the document window into two rows
constexpr int ID_WINDOW_SPLIT_COLUMNS = 32992; // ... into two columns
constexpr int ID_WINDOW_UNSPLIT = 32993;       // back to one pane
constexpr int ID_WINDOW_TAB_GROUPS = 32998;    // the drop-down of the tab-group and pane commands
constexpr int ID_WINDOW_NEW = 57648;
constexpr int ID_NEXT_PANE = 57680;
constexpr int ID_PREV_PANE = 57681;

// File and application commands.
constexpr int ID_FILE_NEW = 57600;
constexpr int ID_FILE_OPEN = 57601;
constexpr int ID_FILE_CLOSE = 57602;
constexpr int ID_FILE_SAVE = 57603;
constexpr int ID_FILE_SAVE_AS = 57604;
constexpr int ID_FILE_PRINT_SETUP = 57606;
constexpr int ID_FILE_PRINT = 57607;
constexpr int ID_FILE_PRINT_DIRECT = 57608;
constexpr int ID_FILE_PRINT_PREVIEW = 57609;
constexpr int ID_FILE_IMPORT_PNML = 32994;
constexpr int ID_FILE_EXPORT_PNML = 32995;
constexpr int ID_FILE_EXPORT_PICTURE = 32996;
constexpr int ID_FILE_MRU_FIRST = 57616;
constexpr int ID_FILE_MRU_LAST = 57631;
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_APP_EXIT = 57665;

// Tab-group actions a document tab may take, as offered by its context menu.
constexpr int MDI_CREATE_VERT_GROUP = 1;
constexpr int MDI_CREATE_HORZ_GROUP = 2;
constexpr int MDI_CAN_MOVE_PREV = 4;
constexpr int MDI_CAN_MOVE_NEXT = 8;

// Entries of the recent-file list.
constexpr int RecentFileCount = 4;

} // namespace AppId
