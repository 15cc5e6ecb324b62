#include "practice/MidiInput.h"

#include "practice/PracticeCommon.h"
#include "res/resource.h"

#include <RtMidi.h>

#include <cstdio>

namespace practice {
namespace {
// A second note-on this soon after the one counted is part of the same touch.
constexpr qint64 kSameTouchMs = 50;
// How long the destructor lets the watchers close their inputs; one held by
// its MIDI system longer ends on its own afterwards.
constexpr auto kCloseWait = std::chrono::milliseconds(100);
constexpr RtMidi::Api kApis[] = {RtMidi::LINUX_ALSA, RtMidi::UNIX_JACK};
} // namespace

MidiInput::MidiInput(KeyHandler onKey, int pollMs) : m_onKey(std::move(onKey)) {
    // Posted from the watchers' and the inputs' threads; a post still queued when
    // this object goes is dropped with it.
    m_relay = std::make_shared<midi::Relay>(
        [this](int key, qint64 atMs) {
            QMetaObject::invokeMethod(
                this, [this, key, atMs] { Deliver(key, atMs); }, Qt::QueuedConnection);
        },
        [this](const midi::PortsReport& report) {
            QMetaObject::invokeMethod(
                this, [this, report] { Take(report); }, Qt::QueuedConnection);
        });
    for (RtMidi::Api api : kApis) {
        m_watchers.push_back(std::make_unique<midi::MidiWatcher>(int(api), m_relay, pollMs));
    }
}

MidiInput::~MidiInput() {
    for (auto& watcher : m_watchers) {
        watcher->Stop();
    }
    m_relay->Detach();
    const auto deadline = std::chrono::steady_clock::now() + kCloseWait;
    for (auto& watcher : m_watchers) {
        watcher->Finish(deadline);
    }
}

void MidiInput::Poll() {
    ++m_requested;
    for (auto& watcher : m_watchers) {
        watcher->RequestPoll(m_requested);
    }
}

bool MidiInput::PollPending() const {
    for (RtMidi::Api api : kApis) {
        const auto report = m_reports.find(int(api));
        if (report == m_reports.end() || report->second.served < m_requested) {
            return true;
        }
    }
    return false;
}

void MidiInput::Take(const midi::PortsReport& report) {
    m_reports[report.api] = report;
    Status now;
    now.checked = m_reports.size() == std::size(kApis);
    for (const auto& [api, each] : m_reports) {
        now.systemFound = now.systemFound || each.found;
        now.ports.insert(now.ports.end(), each.ports.begin(), each.ports.end());
    }
    if (now.checked && !now.systemFound && !m_toldUnavailable) {
        m_toldUnavailable = true;
        std::fprintf(stderr, "%s\n", Text(IDS_MIDI_UNAVAILABLE).toUtf8().constData());
    }
    if (now != m_status) {
        m_status = std::move(now);
        if (m_onStatus) {
            m_onStatus(m_status);
        }
    }
}

void MidiInput::Deliver(int key, qint64 atMs) {
    if (atMs - m_lastCounted < kSameTouchMs) {
        return;
    }
    m_lastCounted = atMs;
    m_onKey(key, atMs);
}

} // namespace practice
