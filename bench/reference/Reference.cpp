// The smallest program that does what Solvaret does on screen and in sound, for the benchmarks:
// a window of the same outer size (140 x 200) with a menu bar, whose view paints the top staff
// line at the drill's place (10, 20)-(120, 20).
//
//     bench_reference [--sound] [--interval MS]
//
// --sound: before the window is first painted, a FluidSynth synth with the SoundFont named by
// SOLVARET_SOUNDFONT (else Debian's default) and an audio driver on the same output the sound
// library opens (48 kHz, 480-frame periods, PulseAudio without latency adjustment, reverb and
// chorus off, samples loaded on demand); then it reads the 29 sample files from Data/ in table
// order and plays a one-second note on every repaint that a tick causes.
// --interval MS: a timer that repaints the view every MS milliseconds.
#include "drill/NoteTable.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>

#include <fluidsynth.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The synth and its output, set up as the sound library sets up its own.
class BareSynth {
public:
    bool Open() {
        fluid_set_log_function(FLUID_PANIC, nullptr, nullptr);
        fluid_set_log_function(FLUID_ERR, nullptr, nullptr);
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
        m_settings = new_fluid_settings();
        fluid_settings_setnum(m_settings, "synth.sample-rate", 48000);
        fluid_settings_setint(m_settings, "synth.dynamic-sample-loading", 1);
        fluid_settings_setint(m_settings, "synth.reverb.active", 0);
        fluid_settings_setint(m_settings, "synth.chorus.active", 0);
        fluid_settings_setint(m_settings, "audio.period-size", 480);
        fluid_settings_setint(m_settings, "audio.periods", 2);
        fluid_settings_setint(m_settings, "audio.pulseaudio.adjust-latency", 0);
        fluid_settings_setstr(m_settings, "audio.driver", "pulseaudio");
        m_synth = new_fluid_synth(m_settings);
        const char* font = std::getenv("SOLVARET_SOUNDFONT");
        if (font == nullptr || *font == '\0')
            font = "/usr/share/sounds/sf2/default-GM.sf2";
        if (m_synth == nullptr || fluid_synth_sfload(m_synth, font, 1) == FLUID_FAILED)
            return false;
        m_driver = new_fluid_audio_driver(m_settings, m_synth);
        return m_driver != nullptr;
    }
    ~BareSynth() {
        if (m_driver != nullptr)
            delete_fluid_audio_driver(m_driver);
        if (m_synth != nullptr)
            delete_fluid_synth(m_synth);
        if (m_settings != nullptr)
            delete_fluid_settings(m_settings);
    }
    // Cuts what sounds and starts a note; it is released a second later.
    void Play(int key) {
        fluid_synth_all_sounds_off(m_synth, -1);
        fluid_synth_noteon(m_synth, 0, key, 100);
        QTimer::singleShot(1000, [this, key] { fluid_synth_noteoff(m_synth, 0, key); });
    }

private:
    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    fluid_audio_driver_t* m_driver = nullptr;
};

// Reads every sample file of the note table, as the program loads them, and keeps the bytes.
QByteArray ReadSamples() {
    QByteArray all;
    for (const NoteEntry* row = g_noteTable; row->label[0] != '\0'; ++row) {
        QFile file(QString("Data/%1.mid").arg(row->file));
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

class LineView : public QWidget {
public:
    using QWidget::QWidget;
    BareSynth* synth = nullptr;
    bool playOnPaint = false;
    int key = 60;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(10, 20, 119, 20);
        if (synth != nullptr && playOnPaint) {
            playOnPaint = false;
            synth->Play(key);
            key = 48 + (key - 47) % 36;
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bool sound = false;
    int interval = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sound") == 0)
            sound = true;
        else if (std::strcmp(argv[i], "--interval") == 0 && i + 1 < argc)
            interval = std::atoi(argv[++i]);
    }

    QMainWindow window;
    window.setWindowTitle("reference");
    QMenu* file = window.menuBar()->addMenu("&File");
    file->addAction("E&xit", &window, &QWidget::close);
    window.menuBar()->addMenu("&Help")->addAction("&About");
    auto* view = new LineView(&window);
    window.setCentralWidget(view);

    BareSynth synth;
    QByteArray samples;
    if (sound) {
        if (!synth.Open()) {
            std::fprintf(stderr, "bench_reference: no synth or no audio output\n");
            return 1;
        }
        samples = ReadSamples();
        view->synth = &synth;
        view->playOnPaint = true;
    }

    window.resize(140, 200);
    window.show();
    // Pin the outer size, frame included, once the window manager has framed the window.
    QTimer framed;
    QObject::connect(&framed, &QTimer::timeout, &window, [&] {
        const QSize frame = window.frameGeometry().size() - window.geometry().size();
        if (!frame.isEmpty()) {
            window.setFixedSize(QSize(140, 200) - frame);
            framed.stop();
        }
    });
    framed.start(20);
    QTimer ticks;
    if (interval > 0) {
        QObject::connect(&ticks, &QTimer::timeout, view, [view] {
            view->playOnPaint = true;
            view->update();
        });
        ticks.start(interval);
    }
    return app.exec();
}
