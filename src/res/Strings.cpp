// The string table: the document string of template 128, the prompt of the
// Options command, the application name, and the framework's standard prompt
// ("description\ntip") and indicator texts, which nothing here displays
// since the frame has neither status bar nor toolbar.
#include "res/Resources.h"
#include "res/resource.h"

namespace {
constexpr const char8_t* kOpenRecent = u8"このドキュメントを開きます";

constexpr StringEntry kStrings[] = {
    // Window title, document name, new-file type, filter name, filter
    // extension, registry file type and its name.
    {IDR_MAINFRAME, u8"Solvaret\n\nSolvar\n\n\nSolvaret.Document\nSolvar Document"},
    {ID_OPTIONS, u8"オプション画面を表示します\tオプション画面を表示します"},
    {ID_PRACTICE_MODE, u8"鍵盤か文字キーで答えて練習します\n答えて練習"},
    {ID_PRACTICE_RECORD, u8"これまでの答えの記録を表示します\n練習の記録"},
    {ID_PRACTICE_LISTEN, u8"マイクに向かって歌うか弾いて答えます\nマイクで答える"},
    // Answer mode: the line under the label (%1: seconds, name of what was played).
    {IDS_PRACTICE_RIGHT, u8"○ %1秒"},
    {IDS_PRACTICE_WRONG, u8"× %1"},
    {IDS_PRACTICE_TIME_UP, u8"時間切れ"},
    {IDS_RECORD_RENAMED,
     u8"練習の記録を開けなかったため、別の名前で残しました。\n%1\n新しい記録を始めます。"},
    {IDS_RECORD_UNWRITABLE, u8"練習の記録を保存できません。練習はこのまま続けられます。\n%1"},
    {IDS_MIDI_UNAVAILABLE,
     u8"Solvaret：MIDI入力が使えません。文字キー（c d e f g a b）で答えられます。"},
    {IDS_RECORD_TITLE, u8"練習の記録"},
    {IDS_RECORD_EXPORT, u8"CSVに書き出す..."},
    {IDS_RECORD_WEAK_NOTES, u8"苦手な音を多く出す"},
    {IDS_RECORD_SHARE, u8"正答率（％）"},
    {IDS_RECORD_MEDIAN, u8"答えるまでの時間（中央値、秒）"},
    {IDS_RECORD_EXPORT_FAILED, u8"CSVファイルに書き出せませんでした。\n%1"},
    {IDS_RECORD_CSV_FILTER, u8"CSVファイル (*.csv)"},
    {IDS_RECORD_EXPORTING, u8"CSVファイルに書き出しています…"},
    {IDS_RECORD_EXPORT_CANCEL, u8"中止"},
    // The record kept while it cannot be written (%1: its folder, or what failed).
    {IDS_RECORD_DISK_FULL,
     u8"ディスクに空きがないため、練習の記録を書き込めません。練習はこのまま続けられます。\n"
     u8"空きができたら、それまでの答えもまとめて記録します。\n%1"},
    {IDS_RECORD_WRITE_LATER,
     u8"練習の記録をいまは書き込めません。練習はこのまま続けられます。\n"
     u8"書き込めるようになったら、それまでの答えもまとめて記録します。\n%1"},
    {IDS_RECORD_UNREADABLE, u8"練習の記録を読めませんでした。\n%1"},
    {IDS_RECORD_CSV_NOT_FILE, u8"ファイルではないもの（パイプや装置など）には書き出せません。"},
    // The record window
    {IDS_RECORD_LEGEND, u8"正答率（最近20回）"},
    {IDS_RECORD_PERCENT, u8"%1％"},
    {IDS_RECORD_NEVER_SHOWN, u8"まだ出ていない音"},
    {IDS_RECORD_NOTE_SHARE, u8"最近%1回の正答率%2％"},
    {IDS_RECORD_NOTE_MEDIAN, u8"答えるまで%1秒（中央値）"},
    {IDS_RECORD_SECONDS, u8"秒"},
    {IDS_RECORD_COUNT_SHARE, u8"%1問、正答率%2％"},
    {IDS_RECORD_MEDIAN_TIME, u8"、中央値%1秒"},
    {IDS_RECORD_POINT_TIP, u8"%1：%2"},
    {IDS_RECORD_RANGE, u8"期間："},
    {IDS_RECORD_RANGE_7, u8"7日"},
    {IDS_RECORD_RANGE_30, u8"30日"},
    {IDS_RECORD_RANGE_90, u8"90日"},
    {IDS_RECORD_RANGE_ALL, u8"すべて"},
    {IDS_RECORD_SESSION, u8"今回：%1"},
    {IDS_RECORD_SESSION_NONE, u8"今回：まだ答えていません"},
    {IDS_RECORD_WEAKEST, u8"苦手：%1"},
    {IDS_RECORD_WEAKEST_NONE, u8"苦手：まだ記録がありません"},
    {IDS_RECORD_LIST_SEPARATOR, u8"、"},
    // Answer mode's second line: paused, an octave off (%1: how many), the hints.
    {IDS_PRACTICE_PAUSED, u8"一時停止中"},
    {IDS_PRACTICE_OCTAVE_UP, u8"（%1オクターブ上）"},
    {IDS_PRACTICE_OCTAVE_DOWN, u8"（%1オクターブ下）"},
    {IDS_PRACTICE_HINT_LETTERS, u8"cdefgabで回答"},
    {IDS_PRACTICE_HINT_LETTERS_MIDI, u8"鍵盤かcdefgabで回答"},
    {IDS_PRACTICE_HINT_DOREMI, u8"ドレミ（drmfslt）で回答"},
    {IDS_PRACTICE_HINT_DOREMI_MIDI, u8"鍵盤かドレミで回答"},
    // Answer mode's settings in the record window.
    {IDS_ANSWER_TIME, u8"答える時間"},
    {IDS_ANSWER_NEXT_DELAY, u8"次の音まで"},
    {IDS_ANSWER_KEYS, u8"答えのキー"},
    {IDS_ANSWER_NO_LIMIT, u8"制限なし"},
    {IDS_ANSWER_SECONDS, u8"%1秒"},
    {IDS_ANSWER_KEYS_LETTERS, u8"c d e f g a b"},
    {IDS_ANSWER_KEYS_DOREMI, u8"ドレミ（d r m f s l t）"},
    // The record window's status line about MIDI keyboards (%1: the keyboard's port).
    {IDS_MIDI_NONE_LINE, u8"MIDI入力が使えません。文字キーで答えられます。"},
    {IDS_MIDI_KEYBOARD_FOUND, u8"鍵盤「%1」がつながりました。"},
    // Listening: the hint while a note waits, the record window's messages and its row.
    {IDS_LISTEN_HINT, u8"歌うか弾いて回答"},
    {IDS_LISTEN_NO_SOURCE, u8"マイクが見つかりません。文字キーとMIDI鍵盤で答えられます。"},
    {IDS_LISTEN_REFUSED, u8"サウンドサーバーにつながらないため、マイクが使えません。文字キーとMIDI"
                         u8"鍵盤で答えられます。"},
    {IDS_LISTEN_LOST, u8"マイクが外れました。つなぎ直すと、また聞き取ります。"},
    {IDS_LISTEN_OCTAVES, u8"オクターブ違いも正解"},
    {IDS_LISTEN_DEFAULT_SOURCE, u8"既定の入力"},
    {IDS_LISTEN_SOURCE, u8"マイク："},
    {IDS_PRACTICE_MODE_UNSAVED,
     u8"「答えて練習」の切り替えを保存できませんでした。切り替えはこの起動の間だけ有効です。"},
    {AFX_IDS_APP_TITLE, u8"Solvaret"},
    {57345, u8"準備完了"}, // idle message
    {ID_FILE_NEW, u8"新しいドキュメントを作ります\n新規作成"},
    {ID_FILE_OPEN, u8"保存してあるドキュメントを開きます\n開く"},
    {ID_FILE_CLOSE, u8"作業中のドキュメントを閉じます\n閉じる"},
    {ID_FILE_SAVE, u8"作業中のドキュメントを保存します\n上書き保存"},
    {ID_FILE_SAVE_AS, u8"作業中のドキュメントに新しい名前を付けて保存します\n名前を付けて保存"},
    // Recent files 1 to 16
    {57616, kOpenRecent},
    {57617, kOpenRecent},
    {57618, kOpenRecent},
    {57619, kOpenRecent},
    {57620, kOpenRecent},
    {57621, kOpenRecent},
    {57622, kOpenRecent},
    {57623, kOpenRecent},
    {57624, kOpenRecent},
    {57625, kOpenRecent},
    {57626, kOpenRecent},
    {57627, kOpenRecent},
    {57628, kOpenRecent},
    {57629, kOpenRecent},
    {57630, kOpenRecent},
    {57631, kOpenRecent},
    {57632, u8"選んだ部分を消します\n消去"},
    {57633, u8"すべてを消します\nすべて消去"},
    {ID_EDIT_COPY, u8"選んだ部分をクリップボードに写します\nコピー"},
    {ID_EDIT_CUT, u8"選んだ部分を切り取ってクリップボードに移します\n切り取り"},
    {57636, u8"指定した文字列を探します\n検索"},
    {ID_EDIT_PASTE, u8"クリップボードの内容を差し込みます\n貼り付け"},
    {57640, u8"直前の操作をもう一度行います\n繰り返し"},
    {57641, u8"指定した文字列を別の文字列に置き換えます\n置換"},
    {57642, u8"ドキュメント全体を選びます\nすべて選択"},
    {ID_EDIT_UNDO, u8"直前の操作を取り消します\n元に戻す"},
    {57644, u8"取り消した操作をもう一度行います\nやり直し"},
    {57653, u8"作業中のウィンドウを区切って分けます\n分割"},
    {ID_APP_ABOUT, u8"プログラムの名前、バージョン、著作権を表示します\nバージョン情報"},
    {ID_APP_EXIT, u8"プログラムを終わります。保存していない変更は保存するか尋ねます\n終了"},
    {ID_NEXT_PANE, u8"次の区画へ移ります\n次の区画"},
    {ID_PREV_PANE, u8"前の区画へ戻ります\n前の区画"},
    // Status-bar indicators
    {59136, u8"EXT"},
    {59137, u8"CAP"},
    {59138, u8"NUM"},
    {59139, u8"SCRL"},
    {59140, u8"OVR"},
    {59141, u8"REC"},
    {59142, u8"カナ"},
    {59392, u8"ツールバーを表示するか隠すかを切り替えます\nツールバー"},
    // The window menu's commands
    {61184, u8"ウィンドウの大きさを変えます"},
    {61185, u8"ウィンドウの位置を変えます"},
    {61186, u8"ウィンドウをアイコンにします"},
    {61187, u8"ウィンドウを画面いっぱいに広げます"},
    {61188, u8"次のドキュメント ウィンドウに切り替えます"},
    {61189, u8"前のドキュメント ウィンドウに切り替えます"},
    {61190, u8"作業中のウィンドウを閉じます。保存していない変更は保存するか尋ねます"},
    {61202, u8"ウィンドウを元の大きさに戻します"},
    {61203, u8"タスクの一覧を開きます"},
};
} // namespace

const std::span<const StringEntry> g_strings{kStrings};
