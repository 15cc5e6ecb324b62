#include "practice/RecordReader.h"

#include <future>

namespace practice {
namespace {
// A read waits this long for another process's lock.
constexpr int kBusyMs = 250;
} // namespace

RecordReader::RecordReader(const Record& record, std::function<void(View&)> body) {
    std::promise<void> fixed;
    std::future<void> pinned = fixed.get_future();
    m_thread = std::thread([this, &record, &fixed, path = record.Path(), body = std::move(body)] {
        record_db::Connection db(path);
        View view{db, {}, m_stop};
        record_db::Outcome outcome =
            path.isEmpty() ? record_db::Outcome{record_db::Trouble::Other, record.Error()}
                           : db.Open();
        if (outcome.Ok()) {
            outcome = db.SetBusyTimeout(kBusyMs);
        }
        if (outcome.Ok()) {
            const bool pinned = record.Pin(
                [&] {
                    outcome = db.BeginRead();
                    return outcome.Ok();
                },
                view.pending);
            m_began = pinned;
            if (!pinned && outcome.Ok()) {
                outcome = {record_db::Trouble::Other, record.Error()};
            }
        }
        m_error = outcome.text;
        fixed.set_value(); // the record and the promise are not touched after this
        if (m_began) {
            body(view);
            db.EndRead();
        }
    });
    pinned.wait();
}

RecordReader::~RecordReader() {
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

} // namespace practice
