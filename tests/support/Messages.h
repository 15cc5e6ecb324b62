// The texts of the messages that the Options dialog and its exchange show.
#pragma once

#include <QString>

namespace options_testing {

inline const QString kIntervalMessage =
    QString::fromUtf8("表示間隔は 100 以上 10000 以下にして下さい。");
inline const QString kPauseMessage =
    QString::fromUtf8("音・文字表示までの時間は 0 以上 表示間隔-500 以下にして下さい。");
inline const QString kNumberMessage =
    QString::fromUtf8("0 以上 4294967295 以下の整数を半角数字で入力して下さい。");

} // namespace options_testing
