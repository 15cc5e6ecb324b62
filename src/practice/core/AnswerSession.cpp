#include "practice/core/AnswerSession.h"

#include "practice/core/NoteNames.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace practice {
namespace {
constexpr std::int64_t kWaitShorterThanInterval = 500;
constexpr std::int64_t kShortestWait = 1000;
constexpr std::int64_t kLongestWait = 0x7FFFFFFF;

bool IsRight(const Answer& answer, int note) {
    if (answer.input == InputKind::Letter) {
        return answer.letter == LetterOfNote(note);
    }
    const int off = answer.key - KeyOfNote(note);
    return off == 0 || (answer.anyOctave && off % 12 == 0);
}
} // namespace

std::int64_t SteadyClock::NowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t SteadyClock::WallMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t AnswerSession::WaitMs(unsigned interval, unsigned pause) {
    const std::int64_t wait =
        pause != 0 ? std::int64_t(pause)
                   : std::max(std::int64_t(interval) - kWaitShorterThanInterval, kShortestWait);
    return std::min(wait, kLongestWait);
}

std::optional<Resolution> AnswerSession::Show(int note, int range, std::int64_t waitMs) {
    std::optional<Resolution> before;
    if (m_waiting) {
        before = Resolve(false, std::nullopt); // the tick came first
    }
    m_waiting = true;
    m_waitMs = waitMs;
    m_row = ShownNote{};
    m_row.note = note;
    m_row.range = range;
    m_row.shownAtMs = m_clock.NowMs();
    m_row.shownAtWallMs = m_clock.WallMs();
    m_line = Line{};
    return before;
}

Reaction AnswerSession::Take(const Answer& answer) {
    if (!m_waiting) {
        return {};
    }
    const std::int64_t taken = std::max<std::int64_t>(answer.atMs - m_row.shownAtMs, 0);
    const bool right = IsRight(answer, m_row.note);
    if (!m_row.first) {
        m_row.first = answer;
        m_row.right = right;
        m_row.ms = int(std::min<std::int64_t>(taken, std::numeric_limits<int>::max()));
    }
    if (!right) {
        m_line = Line{.kind = Line::Kind::Wrong, .ms = taken, .answer = answer};
        return {.kind = Reaction::Kind::Wrong, .resolution = std::nullopt};
    }
    m_line = Line{.kind = Line::Kind::Right, .ms = taken, .answer = answer};
    return {.kind = Reaction::Kind::Right, .resolution = Resolve(true, kNextAfterRightMs)};
}

std::optional<Resolution> AnswerSession::TimeUp() {
    if (!m_waiting) {
        return std::nullopt;
    }
    if (!m_row.first) {
        m_line = Line{};
        m_line.kind = Line::Kind::None;
    }
    return Resolve(true, std::nullopt);
}

std::optional<Resolution> AnswerSession::Stop() {
    std::optional<Resolution> resolution;
    if (m_waiting) {
        resolution = Resolve(false, std::nullopt);
    }
    m_line = Line{};
    return resolution;
}

Resolution AnswerSession::Resolve(bool present, std::optional<unsigned> nextNoteMs) {
    m_waiting = false;
    return Resolution{.row = m_row, .present = present, .nextNoteMs = nextNoteMs};
}

} // namespace practice
