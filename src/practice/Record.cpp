#include "practice/Record.h"

#include "practice/PracticeCommon.h"
#include "practice/RecordDb.h"
#include "res/resource.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace practice {
namespace {
using SteadyTime = std::chrono::steady_clock;
using record_db::Outcome;
using record_db::Trouble;
using std::chrono::milliseconds;

// Another copy of the program holds a free record's lock for milliseconds.
constexpr milliseconds kFirstTry{200};
// A busy record: each later try waits this long for the lock, off the interface.
constexpr milliseconds kBusyTry{1000};
// A full disk or a failing write: the pause before the next try.
constexpr milliseconds kPause{1000};
// The longest Add waits for a free record (a slow disk's sync).
constexpr milliseconds kAddWait{2000};
// Open waits this long for the file's check.
constexpr milliseconds kOpenWait{5000};
// At the end, pending rows are written if the file takes them this soon.
constexpr milliseconds kCloseWait{2000};
// A read waits this long for another process's lock.
constexpr int kReadBusyMs = 250;
} // namespace

// The thread that owns the writing connection, and what it shares with the
// interface's thread under m_mutex.
class Record::Writer {
public:
    enum class State { Opening, Ready, Failed };

    Writer(const Record& owner, const QString& path) : m_owner(owner), m_path(path) {}
    void Start() {
        m_thread = std::thread([this] { Run(); });
    }
    // Asks the thread to write what is pending within the bound, then to end.
    void Stop(milliseconds bound) {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_deadline = SteadyTime::now() + bound;
        }
        m_changed.notify_all();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    const Record& m_owner;
    const QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Held around each commit and each read: a read sees a row either on
    // disk or pending, never both or neither.
    std::mutex m_gate;
    State m_state = State::Opening;
    bool m_free = true; // the last try succeeded
    Trouble m_trouble = Trouble::None;
    bool m_stop = false;
    SteadyTime::time_point m_deadline;
    std::deque<RecordRow> m_queue;
    std::uint64_t m_queued = 0;
    std::uint64_t m_written = 0;
    QString m_error;
    QString m_renamedTo;
    std::unique_ptr<record_db::Connection> m_reader; // the interface thread's
    std::vector<RecordRow> m_recent;                 // read while preparing

private:
    void Run();
    Outcome Write(record_db::Connection& db, const std::vector<RecordRow>& rows);
    // The file set up, and the rows the statistics start from read.
    Outcome Prepare(record_db::Connection& db);
    // The file failed its check: put aside and a new one opened in its place.
    bool Replace(std::unique_ptr<record_db::Connection>& db, const Outcome& damage);
    void Fail(const QString& error);
    void Tried(const Outcome& outcome);

    std::thread m_thread;
};

void Record::Writer::Run() {
    auto db = std::make_unique<record_db::Connection>(m_path);
    if (const Outcome opened = db->Open(); !opened.Ok()) {
        Fail(opened.text);
        return;
    }
    bool prepared = false;
    for (;;) {
        std::vector<RecordRow> batch;
        milliseconds wait{};
        {
            std::unique_lock lock(m_mutex);
            if (prepared) {
                m_changed.wait(lock, [&] { return m_stop || !m_queue.empty(); });
            }
            const SteadyTime::time_point now = SteadyTime::now();
            if (m_stop && (m_queue.empty() || now >= m_deadline)) {
                break;
            }
            batch.assign(m_queue.begin(), m_queue.end());
            wait = m_free ? kFirstTry : kBusyTry;
            if (m_stop) {
                wait = std::min(wait, std::chrono::duration_cast<milliseconds>(m_deadline - now));
            }
        }
        db->SetBusyTimeout(int(wait.count()));
        const SteadyTime::time_point tried = SteadyTime::now();
        Outcome outcome = prepared ? Write(*db, batch) : Prepare(*db);
        if (!prepared && outcome.trouble == Trouble::Damaged) {
            // Only what SQLite's own check confirms is damage; anything else is tried again.
            const Outcome check = db->QuickCheck();
            if (check.trouble == Trouble::Damaged) {
                if (!Replace(db, check)) {
                    return;
                }
                continue;
            }
            outcome = check.Ok() ? Outcome{Trouble::Other, outcome.text} : check;
        }
        if (outcome.Ok() && !prepared) {
            prepared = true;
            std::lock_guard lock(m_mutex);
            m_state = State::Ready;
        }
        Tried(outcome);
        if (outcome.Ok()) {
            continue;
        }
        // A busy try waits its whole time, also where SQLite gave up at once
        // (changing the journal mode does not wait for a lock).
        const milliseconds pause =
            outcome.trouble == Trouble::Busy
                ? std::chrono::duration_cast<milliseconds>(tried + wait - SteadyTime::now())
                : kPause;
        std::unique_lock lock(m_mutex);
        const bool stopping = m_stop;
        m_changed.wait_for(lock, stopping ? std::min(pause, milliseconds(100)) : pause,
                           [&] { return m_stop != stopping; });
    }
    db.reset();
}

Outcome Record::Writer::Prepare(record_db::Connection& db) {
    if (Outcome prepared = db.Prepare(); !prepared.Ok()) {
        return prepared;
    }
    std::vector<RecordRow> recent;
    if (Outcome read = db.ReadRecent(recent); !read.Ok()) {
        return read;
    }
    std::lock_guard lock(m_mutex);
    m_recent = std::move(recent);
    return {};
}

Outcome Record::Writer::Write(record_db::Connection& db, const std::vector<RecordRow>& rows) {
    if (Outcome staged = db.Insert(rows); !staged.Ok()) {
        return staged;
    }
    std::lock_guard gate(m_gate);
    if (Outcome committed = db.Commit(); !committed.Ok()) {
        return committed;
    }
    std::lock_guard lock(m_mutex);
    m_queue.erase(m_queue.begin(), m_queue.begin() + std::ptrdiff_t(rows.size()));
    m_written += rows.size();
    return {};
}

bool Record::Writer::Replace(std::unique_ptr<record_db::Connection>& db, const Outcome& damage) {
    db.reset(); // the damaged file is closed before it moves
    QString error = damage.text;
    const QString aside = record_db::RenameAside(m_path, error);
    if (aside.isEmpty()) {
        Fail(error);
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        m_renamedTo = aside;
    }
    m_owner.Report(Problem::Renamed, aside);
    db = std::make_unique<record_db::Connection>(m_path);
    if (const Outcome opened = db->Open(); !opened.Ok()) {
        Fail(opened.text);
        return false;
    }
    return true;
}

void Record::Writer::Fail(const QString& error) {
    {
        std::lock_guard lock(m_mutex);
        m_state = State::Failed;
        m_error = error;
    }
    m_changed.notify_all();
    m_owner.Report(Problem::Unopenable, error);
}

void Record::Writer::Tried(const Outcome& outcome) {
    {
        std::lock_guard lock(m_mutex);
        m_free = outcome.Ok();
        m_trouble = outcome.trouble;
        if (!outcome.Ok()) {
            m_error = outcome.text;
        }
    }
    m_changed.notify_all();
    if (outcome.trouble == Trouble::Full) {
        m_owner.Report(Problem::DiskFull, QFileInfo(m_path).absolutePath());
    } else if (outcome.trouble == Trouble::Other || outcome.trouble == Trouble::Damaged) {
        m_owner.Report(Problem::WriteFailed, outcome.text);
    }
}

Record::Record() : m_context(std::make_unique<QObject>()) {}

Record::~Record() {
    Close();
}

QString Record::DefaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Solvaret/record.sqlite");
}

void Record::SetProblemHandler(std::function<void(const QString&)> handler) {
    m_handler = std::move(handler);
}

void Record::Report(Problem problem, const QString& detail) const {
    const unsigned bit = 1u << unsigned(problem);
    if ((m_told.fetch_or(bit) & bit) != 0) {
        return;
    }
    QMetaObject::invokeMethod(
        m_context.get(),
        [this, problem, detail] {
            if (!m_handler) {
                return;
            }
            static constexpr UINT kTexts[] = {IDS_RECORD_UNWRITABLE, IDS_RECORD_RENAMED,
                                              IDS_RECORD_DISK_FULL, IDS_RECORD_WRITE_LATER,
                                              IDS_RECORD_UNREADABLE};
            m_handler(Text(kTexts[unsigned(problem)]).arg(detail));
        },
        Qt::QueuedConnection);
}

bool Record::Open(const QString& path) {
    Close();
    m_error.clear();
    m_renamedTo.clear();
    const QFileInfo file(path);
    if (!QDir().mkpath(file.absolutePath())) {
        m_error = QStringLiteral("cannot create the folder %1").arg(file.absolutePath());
        Report(Problem::Unopenable, m_error);
        return false;
    }
    m_writer = std::make_unique<Writer>(*this, path);
    m_writer->Start();
    {
        std::unique_lock lock(m_writer->m_mutex);
        m_writer->m_changed.wait_for(lock, kOpenWait, [&] {
            return m_writer->m_state != Writer::State::Opening || !m_writer->m_free;
        });
    }
    if (!IsOpen()) {
        Close();
        return false;
    }
    return true;
}

bool Record::IsOpen() const {
    if (!m_writer) {
        return false;
    }
    std::lock_guard lock(m_writer->m_mutex);
    return m_writer->m_state != Writer::State::Failed;
}

QString Record::RenamedTo() const {
    if (!m_writer) {
        return m_renamedTo;
    }
    std::lock_guard lock(m_writer->m_mutex);
    return m_writer->m_renamedTo;
}

QString Record::Error() const {
    if (!m_writer) {
        return m_error;
    }
    std::lock_guard lock(m_writer->m_mutex);
    return m_writer->m_error;
}

Record::Added Record::Add(const RecordRow& row) {
    if (!IsOpen()) {
        return Added::Failed;
    }
    Writer& writer = *m_writer;
    std::unique_lock lock(writer.m_mutex);
    writer.m_queue.push_back(row);
    const std::uint64_t number = ++writer.m_queued;
    writer.m_changed.notify_all();
    const auto free = [&] { return writer.m_state == Writer::State::Ready && writer.m_free; };
    if (!free()) {
        return Added::Pending;
    }
    writer.m_changed.wait_for(lock, kAddWait,
                              [&] { return writer.m_written >= number || !free(); });
    return writer.m_written >= number ? Added::Written : Added::Pending;
}

std::size_t Record::Pending() const {
    if (!m_writer) {
        return 0;
    }
    std::lock_guard lock(m_writer->m_mutex);
    return m_writer->m_queue.size();
}

bool Record::WaitWritten(int timeoutMs) const {
    if (!m_writer) {
        return true;
    }
    std::unique_lock lock(m_writer->m_mutex);
    return m_writer->m_changed.wait_for(lock, milliseconds(timeoutMs),
                                        [&] { return m_writer->m_queue.empty(); });
}

std::optional<std::vector<RecordRow>> Record::Read() const {
    if (!IsOpen()) {
        return std::nullopt;
    }
    Writer& writer = *m_writer;
    std::lock_guard gate(writer.m_gate);
    Outcome outcome;
    {
        std::lock_guard lock(writer.m_mutex);
        if (writer.m_state != Writer::State::Ready) {
            // Not yet set up: the file is busy, full or failing, as the writer found.
            outcome = {writer.m_trouble == Trouble::None ? Trouble::Busy : writer.m_trouble,
                       writer.m_error};
        }
    }
    std::vector<RecordRow> rows;
    if (outcome.Ok() && !writer.m_reader) {
        writer.m_reader = std::make_unique<record_db::Connection>(writer.m_path);
        outcome = writer.m_reader->Open();
        if (!outcome.Ok()) {
            writer.m_reader.reset();
        }
    }
    if (outcome.Ok()) {
        outcome = writer.m_reader->SetBusyTimeout(kReadBusyMs);
    }
    if (outcome.Ok()) {
        outcome = writer.m_reader->Read(rows);
    }
    std::lock_guard lock(writer.m_mutex);
    if (!outcome.Ok()) {
        writer.m_error = outcome.text;
        Report(outcome.trouble == Trouble::Full ? Problem::DiskFull : Problem::ReadFailed,
               outcome.trouble == Trouble::Full ? QFileInfo(writer.m_path).absolutePath()
                                                : outcome.text);
        return std::nullopt;
    }
    rows.insert(rows.end(), writer.m_queue.begin(), writer.m_queue.end());
    return rows;
}

std::vector<RecordRow> Record::All() const {
    return Read().value_or(std::vector<RecordRow>{});
}

std::vector<RecordRow> Record::Recent() const {
    if (!m_writer) {
        return {};
    }
    std::lock_guard lock(m_writer->m_mutex);
    return m_writer->m_recent;
}

bool Record::Pin(const std::function<bool()>& begin, std::vector<RecordRow>& pending) const {
    if (!m_writer) {
        return false;
    }
    Writer& writer = *m_writer;
    std::lock_guard gate(writer.m_gate);
    {
        std::lock_guard lock(writer.m_mutex);
        if (writer.m_state != Writer::State::Ready) {
            return false;
        }
    }
    if (!begin()) {
        return false;
    }
    std::lock_guard lock(writer.m_mutex);
    pending.assign(writer.m_queue.begin(), writer.m_queue.end());
    return true;
}

QString Record::Path() const {
    return m_writer ? m_writer->m_path : QString();
}

void Record::ReportUnreadable(const QString& detail) const {
    Report(Problem::ReadFailed, detail);
}

void Record::Close() {
    if (!m_writer) {
        return;
    }
    m_writer->Stop(kCloseWait);
    m_writer->m_reader.reset();
    m_error = m_writer->m_error;
    m_renamedTo = m_writer->m_renamedTo;
    m_writer.reset();
}

} // namespace practice
