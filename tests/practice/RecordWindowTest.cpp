// The record window: noteheads coloured by a made-up record, the daily plot,
// the CSV written and read back, the weak-notes check box and the window's
// place and size kept in the [Practice] section.
#include "MadeRows.h"
#include "PracticeFixture.h"

#include "practice/PracticeSettings.h"
#include "practice/RecordWindow.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLineSeries>
#include <QPushButton>
#include <QTextStream>

namespace practice_test {
namespace {

using practice::RecordRow;

class RecordWindowTest : public PracticeFixture {
protected:
    // Writes the rows into the record before the view starts.
    void MakeRecord(const std::vector<RecordRow>& rows) {
        practice::Record record;
        ASSERT_TRUE(record.Open(RecordPath()));
        for (const RecordRow& row : rows) {
            ASSERT_TRUE(record.Add(row));
        }
    }
    practice::RecordWindow* OpenWindow() {
        view->OnPracticeRecord();
        practice::RecordWindow* window = Mode()->Window();
        if (window != nullptr) {
            testing_support::PumpUntil([&] { return window->isVisible(); }, 2000);
        }
        return window;
    }
};

// Each note's share of right first answers over its last 20 showings.
struct Made {
    int note;
    int right, wrong; // first answers, oldest first: the wrong ones, then the right ones
    double share;
};

TEST_F(RecordWindowTest, NoteheadsCarryTheColoursOfTheirShareOfRightAnswers) {
    const QDateTime now = QDateTime::currentDateTime();
    const std::vector<Made> made = {
        {1, 20, 0, 1.0},   {2, 0, 20, 0.0},   {8, 10, 10, 0.5},
        {15, 15, 5, 0.75}, {29, 20, 30, 1.0}, // 30 wrong long ago, then 20 right: the last 20 count
    };
    std::vector<RecordRow> rows;
    for (const Made& m : made) {
        for (int i = 0; i < m.wrong; ++i) {
            rows.push_back(MadeRow(m.note, false, 3000, now));
        }
        for (int i = 0; i < m.right; ++i) {
            rows.push_back(MadeRow(m.note, true, 800, now));
        }
    }
    MakeRecord(rows);
    ActivateWith(100000, 0);
    practice::RecordWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8(u8"練習の記録"));
    const QImage shot = window->StaffView()->grab().toImage();
    for (int note = 1; note <= 29; ++note) {
        std::optional<double> share;
        for (const Made& m : made) {
            if (m.note == note) {
                share = m.share;
            }
        }
        const QPoint at = practice::NoteheadCentre(note);
        EXPECT_EQ(QColor(shot.pixel(at)).name(), practice::ShareColour(share).name())
            << "note " << note;
    }
    // Red for none right, green for all, grey for never shown; something between.
    EXPECT_EQ(practice::ShareColour(0.0).hue(), 0);
    EXPECT_EQ(practice::ShareColour(1.0).hue(), 120);
    EXPECT_EQ(practice::ShareColour(std::nullopt).saturation(), 0);
    EXPECT_GT(practice::ShareColour(0.5).hue(), 0);
    EXPECT_LT(practice::ShareColour(0.5).hue(), 120);
    // A median time under the notes that have one, nothing under the others.
    const auto darkUnder = [&](int note) {
        const QPoint at = practice::NoteheadCentre(note);
        for (int y = practice::NoteheadCentre(29).y() + 12; y < shot.height(); ++y) {
            for (int x = at.x() - 10; x <= at.x() + 10; ++x) {
                if (qGray(shot.pixel(x, y)) < 128) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(darkUnder(1));
    EXPECT_TRUE(darkUnder(8));
    EXPECT_FALSE(darkUnder(4));
}

TEST_F(RecordWindowTest, ThePlotShowsTheDailyShareAndMedianOfTheLast90Days) {
    const QDateTime today = QDateTime::currentDateTime();
    const QDateTime tenDaysAgo = today.addDays(-10);
    MakeRecord({
        MadeRow(3, true, 1000, today), MadeRow(4, false, 3000, today), MadeRow(5, false, -1, today),
        MadeRow(6, true, 500, tenDaysAgo),
        MadeRow(7, true, 500, today.addDays(-100)), // older than 90 days
    });
    ActivateWith(100000, 0);
    practice::RecordWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    if (!qEnvironmentVariableIsEmpty("SOLVARET_SAVE_SHOT")) {
        window->grab().save(qEnvironmentVariable("SOLVARET_SAVE_SHOT"));
    }
    auto* chartView = window->findChild<QChartView*>();
    ASSERT_NE(chartView, nullptr);
    const auto series = chartView->chart()->series();
    ASSERT_EQ(series.size(), 2);
    const auto share = static_cast<QLineSeries*>(series[0])->points();
    const auto median = static_cast<QLineSeries*>(series[1])->points();
    ASSERT_EQ(share.size(), 2);
    EXPECT_DOUBLE_EQ(share[0].y(), 100.0);
    EXPECT_NEAR(share[1].y(), 100.0 / 3.0, 1e-9);
    ASSERT_EQ(median.size(), 2);
    EXPECT_DOUBLE_EQ(median[0].y(), 0.5);
    EXPECT_DOUBLE_EQ(median[1].y(), 2.0); // 1 s and 3 s; the missing answer has no time
    EXPECT_EQ(qint64(share[0].x()), tenDaysAgo.date().startOfDay().toMSecsSinceEpoch());
}

TEST_F(RecordWindowTest, TheCsvHoldsAHeaderAndEveryRowAndReadsBack) {
    const QDateTime when(QDate(2026, 12, 1), QTime(9, 30, 15, 250), Qt::UTC);
    const std::vector<RecordRow> rows = {MadeRow(15, true, 840, when),
                                         MadeRow(2, false, -1, when.addSecs(2))};
    MakeRecord(rows);
    ActivateWith(100000, 0);
    practice::RecordWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    const QString path = m_data.path() + QString::fromUtf8(u8"/記録.csv");
    modals.Then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    window->ExportButton()->click();
    ASSERT_TRUE(testing_support::PumpUntil([&] { return QFile::exists(path); }, 5000));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], practice::CsvHeader());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QStringList fields = lines[int(i) + 1].split(u',');
        ASSERT_EQ(fields.size(), 7);
        EXPECT_EQ(QDateTime::fromString(fields[0], Qt::ISODateWithMs), rows[i].timeUtc);
        EXPECT_EQ(fields[1].toInt(), rows[i].note);
        EXPECT_EQ(fields[2].toInt(), rows[i].range);
        EXPECT_EQ(fields[3], rows[i].input);
        EXPECT_EQ(fields[4], rows[i].answer.isNull() ? QString("") : rows[i].answer);
        EXPECT_EQ(fields[5] == "1", rows[i].right);
        EXPECT_EQ(fields[6].isEmpty() ? -1 : fields[6].toInt(), rows[i].ms);
    }
}

TEST_F(RecordWindowTest, TheWeakNotesBoxAndThePlaceAndSizeAreKeptInThePracticeSection) {
    ActivateWith(100000, 0);
    practice::RecordWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->WeakNotesBox()->isChecked());
    EXPECT_EQ(window->WeakNotesBox()->text(), QString::fromUtf8(u8"苦手な音を多く出す"));
    window->WeakNotesBox()->click();
    EXPECT_TRUE(Mode()->WeakNotesOn());
    EXPECT_EQ(app.GetProfileInt(kPracticeSection, kWeakNotes, 7), 1u);
    window->resize(800, 520);
    window->move(30, 40);
    testing_support::Pump(30);
    window->close();
    EXPECT_EQ(app.GetProfileInt(kPracticeSection, kWindowWidth, 0), 800u);
    EXPECT_EQ(app.GetProfileInt(kPracticeSection, kWindowHeight, 0), 520u);
    // A new run's window comes back there, with the box checked.
    AttachAnswerMode();
    practice::RecordWindow* again = OpenWindow();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->size(), QSize(800, 520));
    EXPECT_EQ(again->pos(), QPoint(30, 40));
    EXPECT_TRUE(again->WeakNotesBox()->isChecked());
}

} // namespace
} // namespace practice_test
