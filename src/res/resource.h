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
#define ID_PRACTICE_MODE 32772
#define ID_PRACTICE_RECORD 32773

// Answer mode's texts in the string table
#define IDS_PRACTICE_RIGHT 32800
#define IDS_PRACTICE_WRONG 32801
#define IDS_PRACTICE_NONE 32802
#define IDS_RECORD_RENAMED 32803
#define IDS_RECORD_UNWRITABLE 32804
#define IDS_MIDI_UNAVAILABLE 32805
#define IDS_RECORD_TITLE 32806
#define IDS_RECORD_EXPORT 32807
#define IDS_RECORD_WEAK_NOTES 32808
#define IDS_RECORD_SHARE 32809
#define IDS_RECORD_MEDIAN 32810
#define IDS_RECORD_EXPORT_FAILED 32811
#define IDS_RECORD_CSV_FILTER 32812
#define IDS_PRACTICE_MODE_UNSAVED 32813
