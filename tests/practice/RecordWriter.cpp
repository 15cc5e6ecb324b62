// A child process for the record's kill test: writes rows to the record at
// argv[1] as fast as it can, printing the number committed after each one.
#include "practice/Record.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        return 2;
    }
    practice::Record record;
    if (!record.Open(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "%s\n", record.Error().toLocal8Bit().constData());
        return 1;
    }
    for (int n = 1;; ++n) {
        practice::RecordRow row;
        row.timeUtc = QDateTime::currentDateTimeUtc();
        row.note = 1 + n % 29;
        row.range = 29;
        row.input = QStringLiteral("letter");
        row.answer = QStringLiteral("C");
        row.right = n % 2 == 0;
        row.ms = n;
        if (!record.Add(row)) {
            return 1;
        }
        std::printf("%d\n", n);
        std::fflush(stdout);
    }
}
