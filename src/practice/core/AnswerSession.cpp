#include "practice/core/AnswerSession.h"

#include "practice/core/NoteNames.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace practice {
namespace {
bool IsRight(const Answer& answer, const Written& written) {
    if (answer.input == InputKind::Letter) {
        return answer.letter == written.letter;
    }
    const int off = answer.key - written.key;
    return off == 0 || (answer.anyOctave && off % 12 == 0);
}

// Octaves from the note up to a key of its own pitch class; 0 for any other key or a letter.
int OctavesOff(const Answer& answer, const Written& written) {
    if (answer.input == InputKind::Letter) {
        return 0;
    }
    const int semitones = answer.key - written.key;
    return semitones % 12 == 0 ? semitones / 12 : 0;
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

SessionOutcome AnswerSession::Show(int note, int range, std::optional<Written> written) {
    SessionOutcome before;
    if (m_state == State::Waiting) {
        before = Resolve(false); // cut short
    }
    m_state = State::Waiting;
    m_wrongs = 0;
    m_waitMs = std::max<std::int64_t>(m_pace.answerMs, 0);
    m_row = ShownNote{};
    m_row.note = note;
    if (written) {
        m_row.written = std::move(*written);
    } else {
        m_row.written.key = KeyOfNote(note);
        m_row.written.letter = LetterOfNote(note);
    }
    m_row.range = range;
    m_row.shownAtMs = m_clock.NowMs();
    m_row.shownAtWallMs = m_clock.WallMs();
    m_line = Line{};
    return before;
}

Reaction AnswerSession::Take(const Answer& answer) {
    if (m_state != State::Waiting) {
        return {};
    }
    m_answeredInRun = true;
    const std::int64_t taken = std::max<std::int64_t>(answer.atMs - m_row.shownAtMs, 0);
    const bool right = IsRight(answer, m_row.written);
    if (!m_row.first) {
        m_row.first = answer;
        m_row.right = right;
        m_row.ms = int(std::min<std::int64_t>(taken, std::numeric_limits<int>::max()));
    }
    if (right) {
        m_line = Line{.kind = Line::Kind::Right, .ms = taken, .answer = answer};
        return {.kind = Reaction::Kind::Right, .outcome = Resolve(true)};
    }
    m_line = Line{.kind = Line::Kind::Wrong,
                  .ms = taken,
                  .answer = answer,
                  .octaves = OctavesOff(answer, m_row.written)};
    Reaction reaction{.kind = Reaction::Kind::Wrong, .outcome = {}};
    if (++m_wrongs >= kWrongToResolve) {
        reaction.outcome = Resolve(true);
    }
    return reaction;
}

SessionOutcome AnswerSession::TimeUp() {
    if (m_state != State::Waiting) {
        return {};
    }
    if (m_row.first) {
        return Resolve(true); // the wrong answer stays on the line
    }
    m_line = Line{};
    m_line.kind = Line::Kind::TimeUp;
    m_held.push_back(m_row);
    if (m_held.size() < kUnansweredToPause) {
        m_state = State::Answered;
        return {.rows = {}, .present = true, .nextNoteMs = m_pace.nextMs};
    }
    SessionOutcome outcome;
    outcome.rows.swap(m_held);
    for (ShownNote& row : outcome.rows) {
        row.absent = true;
    }
    m_state = State::Paused;
    m_line = Line{};
    return outcome;
}

SessionOutcome AnswerSession::Pause() {
    SessionOutcome outcome;
    if (m_state == State::Waiting) {
        m_row.absent = true;
        outcome = Resolve(false);
    } else {
        outcome.rows.swap(m_held);
    }
    m_state = State::Paused;
    m_line = Line{};
    return outcome;
}

bool AnswerSession::Resume() {
    if (m_state != State::Paused) {
        return false;
    }
    m_state = State::Ready;
    return true;
}

SessionOutcome AnswerSession::Stop() {
    SessionOutcome outcome;
    if (m_state == State::Waiting) {
        outcome = Resolve(false);
    } else {
        outcome.rows.swap(m_held);
    }
    m_state = State::Ready;
    m_answeredInRun = false;
    m_line = Line{};
    return outcome;
}

SessionOutcome AnswerSession::Resolve(bool present) {
    SessionOutcome outcome;
    outcome.rows.swap(m_held);
    outcome.rows.push_back(m_row);
    outcome.present = present;
    if (present) {
        outcome.nextNoteMs = m_pace.nextMs;
    }
    m_state = present ? State::Answered : State::Ready;
    return outcome;
}

} // namespace practice
