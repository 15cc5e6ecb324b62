// A read of the record on a thread of its own, with a connection of its own,
// inside one read transaction: it sees the rows on disk when it began and
// the rows then pending, whatever is written meanwhile, and leaves the
// interface free however long it takes.
#pragma once

#include "practice/Record.h"
#include "practice/RecordDb.h"

#include <QString>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace practice {

class RecordReader {
public:
    // What the body reads from.
    struct View {
        record_db::Connection& db;      // inside the read transaction
        std::vector<RecordRow> pending; // handed to the record and not on disk when it began
        const std::atomic<bool>& stop;  // the owner gives up: end soon
    };

    // Starts the read; returns once its view is fixed, so that any row the
    // record is given afterwards is not in it. The body runs on the reader's
    // thread and reports its own results.
    RecordReader(const Record& record, std::function<void(View&)> body);
    // Asks the body to stop and waits for it.
    ~RecordReader();
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // False when the read could not begin (then the body does not run); Error says why.
    bool Began() const { return m_began; }
    QString Error() const { return m_error; }

private:
    std::atomic<bool> m_stop{false};
    bool m_began = false;
    QString m_error;
    std::thread m_thread;
};

} // namespace practice
