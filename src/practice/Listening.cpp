#include "practice/Listening.h"

#include "framework/afxwin.h"
#include "practice/PracticeCommon.h"
#include "practice/PracticeSettings.h"
#include "practice/listen/MicInput.h"
#include "res/resource.h"

#include <algorithm>

namespace practice {

using listen::MicInput;

Listening::Listening(AnswerHandler onAnswer, ChangeHandler onChange)
    : m_onAnswer(std::move(onAnswer)), m_onChange(std::move(onChange)) {}

Listening::~Listening() = default;

void Listening::Open() {
    if (m_mic) {
        return;
    }
    m_mic = std::make_unique<MicInput>([this](int key, qint64 onsetMs) { Heard(key, onsetMs); },
                                       [this](MicInput::Status) { StatusChanged(); });
    m_mic->Expect(m_expected);
    m_mic->Start(Source());
    if (m_muteUntilMs > 0) {
        m_mic->MuteUntil(m_muteUntilMs);
    }
}

void Listening::Heard(int key, qint64 onsetMs) {
    if (m_onAnswer) {
        m_onAnswer(Answer::Heard(key, onsetMs, AnyOctave()));
    }
}

void Listening::Close() {
    const bool told = !m_statusText.isEmpty();
    m_statusText.clear();
    if (!m_mic && !told) {
        return;
    }
    m_mic.reset(); // closes the source at once
    if (m_onChange) {
        m_onChange();
    }
}

void Listening::Suspend() {
    if (!m_mic) {
        return;
    }
    m_mic.reset();
    if (m_onChange) {
        m_onChange();
    }
}

void Listening::Reopen() {
    if (m_mic) {
        m_mic.reset();
        Open();
    }
}

bool Listening::Hears() const {
    return m_mic && m_mic->CurrentStatus() == MicInput::Status::Listening;
}

void Listening::StatusChanged() {
    switch (m_mic ? m_mic->CurrentStatus() : MicInput::Status::Stopped) {
    case MicInput::Status::NoSource:
        m_statusText = Text(IDS_LISTEN_NO_SOURCE);
        break;
    case MicInput::Status::ServerRefused:
        m_statusText = Text(IDS_LISTEN_REFUSED);
        break;
    case MicInput::Status::SourceLost:
        m_statusText = Text(IDS_LISTEN_LOST);
        break;
    case MicInput::Status::Listening:
        m_statusText.clear();
        break;
    case MicInput::Status::Stopped:
        break; // closed: a pause keeps the last word, turning it off clears it
    }
    if (m_onChange) {
        m_onChange();
    }
}

void Listening::NoteSounds(qint64 nowMs) {
    Muted(nowMs + kNoteSoundsMs);
}

void Listening::SoundCut(qint64 nowMs) {
    if (m_muteUntilMs > nowMs + kCutRingsMs) {
        Muted(nowMs + kCutRingsMs);
    }
}

void Listening::Expect(int key) {
    m_expected = key;
    if (m_mic) {
        m_mic->Expect(key);
    }
}

void Listening::Muted(qint64 untilMs) {
    m_muteUntilMs = untilMs;
    if (m_mic) {
        m_mic->MuteUntil(untilMs);
    }
}

std::string Listening::Source() {
    return AfxGetApp()->GetProfileString(kPracticeSection, kListenSource, "");
}

void Listening::SetSource(const std::string& source) {
    AfxGetApp()->WriteProfileString(kPracticeSection, kListenSource, source.c_str());
}

bool Listening::AnyOctave() {
    return AfxGetApp()->GetProfileInt(kPracticeSection, kListenOctaves, 0) != 0;
}

void Listening::SetAnyOctave(bool on) {
    AfxGetApp()->WriteProfileInt(kPracticeSection, kListenOctaves, on ? 1 : 0);
}

} // namespace practice
