// Resource and command identifiers of the program.
#pragma once

// Resource 128: the frame's menu, accelerator table, icon and document string.
#define IDR_MAINFRAME 128

// Dialog templates
#define IDD_ABOUT 100
#define IDD_OPTIONS 131

// Options dialog controls
#define IDC_SOUND_ON 1001
#define IDC_WORD_ON 1002
#define IDC_INTERVAL 1003
#define IDC_UP_NOTE_ONLY 1004
#define IDC_SINTERVAL 1005

// About box controls
#define IDC_HOME_PAGE 1004

// Commands
#define ID_OPTIONS 32771
