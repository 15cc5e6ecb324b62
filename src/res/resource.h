// Resource and command identifiers of the program.
#pragma once

// Resource 128: the frame's menu, accelerator table, icon and document string.
#define IDR_MAINFRAME 128

// Dialog templates
#define IDD_ABOUT 100
#define IDD_OPTIONS 131
#define IDD_NOTATION 132

// Options dialog controls
#define IDC_SOUND_ON 1001
#define IDC_WORD_ON 1002
#define IDC_INTERVAL 1003
#define IDC_UP_NOTE_ONLY 1004
#define IDC_SINTERVAL 1005

// Notation dialog controls
#define IDC_NOTATION_ON 1010
#define IDC_CLEF 1011
#define IDC_LOW 1012
#define IDC_HIGH 1013
#define IDC_ACCIDENTALS 1014
#define IDC_KEY 1015
#define IDC_RANDOM_KEY 1016

// About box controls
#define IDC_HOME_PAGE 1004

// Commands
#define ID_OPTIONS 32771
#define ID_PRACTICE_MODE 32772
#define ID_PRACTICE_RECORD 32773
#define ID_NOTATION 32774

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
#define IDS_RECORD_DISK_FULL 32813
#define IDS_RECORD_WRITE_LATER 32814
#define IDS_RECORD_UNREADABLE 32815
#define IDS_RECORD_CSV_NOT_FILE 32816

// Standard notation's texts in the string table
#define IDS_NOTATION_CLEFS 32840
#define IDS_NOTATION_ACCIDENTALS 32841
#define IDS_NOTATION_NO_KEY 32842
#define IDS_NOTATION_SHARPS 32843
#define IDS_NOTATION_FLATS 32844
#define IDS_NOTATION_FONT_MISSING 32845
