// The record window: noteheads coloured by a made-up record, with clefs, names and the legend of
// their colours; the weakest notes and this session's line; the plot in each of its ranges with
// round ticks; the updates from a new row, equal to a fresh read of the record; the CSV written and
// read back; the weak-notes check box; and where the window opens: clear of the drill window, on
// the screen, at its kept place. The program runs a second time with QT_SCALE_FACTOR=2: every
// picture is read through the device-pixel ratio of its grab.
#include "MadeRows.h"
#include "PracticeFixture.h"
#include "RecordWindowFixture.h"
#include "StaffPixels.h"

#include "practice/PracticeCommon.h"
#include "practice/PracticeSettings.h"
#include "practice/RecordPlotView.h"
#include "practice/RecordScroll.h"
#include "practice/RecordStaffView.h"
#include "practice/RecordWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QDateTimeAxis>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextStream>
#include <QToolTip>
#include <QValueAxis>

#include <memory>

namespace practice_test {
namespace {

using practice::PlotRange;
using practice::RecordRow;

// The logical rectangle cut out of a grab, at the grab's resolution.
QImage Cut(const QImage& shot, const QRect& logical) {
    const qreal ratio = shot.devicePixelRatio();
    return shot
        .copy(QRect(QPoint(qRound(logical.left() * ratio), qRound(logical.top() * ratio)),
                    QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio))))
        .convertToFormat(QImage::Format_RGB32);
}

// The text as the staff writes it into rect: black on white in the widget's font.
QImage Written(const QWidget& widget, const QRect& rect, const QString& text, qreal ratio) {
    QImage image(QSize(qRound(rect.width() * ratio), qRound(rect.height() * ratio)),
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(widget.font());
    painter.setPen(Qt::black);
    painter.drawText(QRect(QPoint(0, 0), rect.size()), Qt::AlignHCenter | Qt::AlignTop, text);
    painter.end();
    return image;
}

// Answer mode's record window, opened from its menu command.
class RecordWindowTest : public PracticeFixture {
protected:
    // Writes the rows into the record before the view starts.
    void MakeRecord(const std::vector<RecordRow>& rows) {
        practice::Record record;
        ASSERT_TRUE(record.Open(RecordPath()));
        for (const RecordRow& row : rows) {
            ASSERT_EQ(record.Add(row), practice::Record::Added::Written);
        }
    }
    practice::RecordWindow* OpenWindow() {
        view->OnPracticeRecord();
        practice::RecordWindow* window = Mode()->Window();
        if (window != nullptr) {
            testing_support::PumpUntil(
                [&] { return window->isVisible() && !window->PlotView()->Loading(); }, 2000);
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
    EXPECT_EQ(window->windowTitle(), U8(u8"練習の記録"));
    practice::RecordStaffView& staff = *window->StaffView();
    const QImage shot = staff.grab().toImage();
    for (int note = 1; note <= 29; ++note) {
        std::optional<double> share;
        for (const Made& m : made) {
            if (m.note == note) {
                share = m.share;
            }
        }
        EXPECT_EQ(At(shot, staff.NoteheadCentre(note)).name(), practice::ShareColour(share).name())
            << "note " << note;
    }
    // Red for none right, green for all, grey for never shown; something between.
    EXPECT_EQ(practice::ShareColour(0.0).hue(), 0);
    EXPECT_EQ(practice::ShareColour(1.0).hue(), 120);
    EXPECT_EQ(practice::ShareColour(std::nullopt).saturation(), 0);
    EXPECT_GT(practice::ShareColour(0.5).hue(), 0);
    EXPECT_LT(practice::ShareColour(0.5).hue(), 120);
    // A median time under the notes that have one, nothing under the others.
    EXPECT_TRUE(DarkIn(shot, staff.TimeRect(1)));
    EXPECT_TRUE(DarkIn(shot, staff.TimeRect(8)));
    EXPECT_FALSE(DarkIn(shot, staff.TimeRect(4)));
}

TEST_F(RecordWindowTest, TheCsvHoldsAHeaderAndEveryRowAndReadsBack) {
    const QDateTime when(QDate(2026, 12, 1), QTime(9, 30, 15, 250), Qt::UTC);
    std::vector<RecordRow> rows = {MadeRow(15, true, 840, when),
                                   MadeRow(2, false, -1, when.addSecs(2))};
    rows[1].absent = true;
    MakeRecord(rows);
    ActivateWith(100000, 0);
    practice::RecordWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    const QString path = m_data.path() + U8(u8"/記録.csv");
    modals.ThenChooseFile(path);
    window->ExportButton()->click();
    ASSERT_TRUE(testing_support::PumpUntil([&] { return QFile::exists(path); }, 5000));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(
        lines[0],
        "time,note,midi,input,answer,right,ms,absent,range,pitch,spelling,clef,key_signature");
    // Note 15 is 4C, note 2 is 5B, as the drill names them.
    const char* names[] = {"4C", "5B"};
    const int keys[] = {60, 83};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QStringList fields = lines[int(i) + 1].split(u',');
        ASSERT_EQ(fields.size(), 13);
        EXPECT_EQ(QDateTime::fromString(fields[0], Qt::ISODateWithMs), rows[i].timeUtc);
        EXPECT_EQ(fields[1], names[i]);
        EXPECT_EQ(fields[2].toInt(), keys[i]);
        EXPECT_EQ(fields[3], rows[i].input);
        EXPECT_EQ(fields[4], rows[i].answer.isNull() ? QString("") : rows[i].answer);
        EXPECT_EQ(fields[5] == "1", rows[i].right);
        EXPECT_EQ(fields[6].isEmpty() ? -1 : fields[6].toInt(), rows[i].ms);
        EXPECT_EQ(fields[7] == "1", rows[i].absent);
        EXPECT_EQ(fields[8].toInt(), rows[i].range);
    }
}

TEST_F(RecordWindowTest, TheWeakNotesBoxAndThePlaceAndSizeAreKeptInThePracticeSection) {
    ActivateWith(100000, 0);
    QWidget* drill = view->GetWidget()->window();
    drill->move(560, 0); // clear of the place the window is moved to
    practice::RecordWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->WeakNotesBox()->isChecked());
    EXPECT_EQ(window->WeakNotesBox()->text(), U8(u8"苦手な音を多く出す"));
    window->WeakNotesBox()->click();
    EXPECT_TRUE(Mode()->WeakNotesOn());
    EXPECT_EQ(app.GetProfileInt(kPracticeSection, kWeakNotes, 7), 1u);
    const QSize size = window->minimumSizeHint().expandedTo(QSize(500, 520));
    window->resize(size);
    window->move(30, 40);
    testing_support::Pump(30);
    window->close();
    EXPECT_EQ(app.GetProfileInt(kPracticeSection, kWindowWidth, 0), UINT(size.width()));
    EXPECT_EQ(app.GetProfileInt(kPracticeSection, kWindowHeight, 0), UINT(size.height()));
    // A new run's window comes back there, with the box checked.
    AttachAnswerMode();
    practice::RecordWindow* again = OpenWindow();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->size(), size);
    EXPECT_EQ(again->pos(), QPoint(30, 40));
    EXPECT_TRUE(again->WeakNotesBox()->isChecked());
}

TEST_F(RecordWindowAlone, TheStaffHasItsClefsTheNamesUnderItsNotesAndTheLegendOfItsColours) {
    const QDateTime now = QDateTime::currentDateTime();
    Write({MadeRow(3, false, 2000, now), MadeRow(20, true, 700, now)});
    Open();
    practice::RecordStaffView& staff = *window->StaffView();
    ASSERT_TRUE(staff.NamesFit()) << "the window opens wide enough for the names";
    const QImage shot = staff.grab().toImage();
    // Both clefs, left of the first note: ink over the treble staff and over the bass staff.
    const int clefRight = staff.NoteheadCentre(1).x() - 8;
    const int trebleTop = staff.NoteheadCentre(5).y(), trebleBottom = staff.NoteheadCentre(13).y();
    const int bassTop = staff.NoteheadCentre(17).y(), bassBottom = staff.NoteheadCentre(25).y();
    const auto clefInk = [&](int top, int bottom) {
        int dark = 0;
        for (int y = top + 2; y < bottom - 1; y += 3) { // between the staff lines too
            dark += DarkIn(shot, QRect(8, y, clefRight - 8, 1)) ? 1 : 0;
        }
        return dark;
    };
    EXPECT_GE(clefInk(trebleTop, trebleBottom), 12) << "no treble clef";
    EXPECT_GE(clefInk(bassTop, bassBottom), 10) << "no bass clef";
    EXPECT_FALSE(DarkIn(shot, QRect(8, staff.NoteheadCentre(27).y(), clefRight - 8, 12)))
        << "nothing of a clef below the bass staff";
    // Each note's name under it, exactly as the widget's font writes it.
    for (int note = 1; note <= 29; ++note) {
        const QString name = practice::NoteName(note);
        const QRect rect = staff.NameRect(note);
        EXPECT_EQ(Cut(shot, rect),
                  Written(staff, rect, name.left(2) + u'\n' + name.mid(3), shot.devicePixelRatio()))
            << "the name of note " << note << " (" << name.toStdString() << ")";
    }
    EXPECT_EQ(practice::NoteName(3), U8(u8"5A　ラ"));
    EXPECT_EQ(practice::NoteName(19), U8(u8"3F　ファ"));
    // Where the columns are too narrow for the names, the tooltip still gives them.
    window->resize(window->minimumSizeHint());
    testing_support::Pump(30);
    if (!staff.NamesFit()) {
        const QImage narrow = staff.grab().toImage();
        EXPECT_FALSE(DarkIn(narrow, staff.NameRect(3)));
    }
    QHelpEvent help(QEvent::ToolTip, staff.NoteheadCentre(3),
                    staff.mapToGlobal(staff.NoteheadCentre(3)));
    QApplication::sendEvent(window->StaffView(), &help);
    EXPECT_EQ(QToolTip::text(), staff.NoteTip(3));
    EXPECT_EQ(staff.NoteTip(3), U8(u8"5A　ラ\n最近1回の正答率0％\n答えるまで2.0秒（中央値）"));
    EXPECT_EQ(staff.NoteTip(4), U8(u8"5G　ソ\nまだ出ていない音"));
    // The legend: red at 0 %, green at 100 %, the grey of a note never shown.
    practice::ShareLegend* legend = window->Legend();
    ASSERT_NE(legend, nullptr);
    const QImage key = legend->grab().toImage();
    const QRect bar = legend->BarRect();
    EXPECT_EQ(At(key, QPoint(bar.left(), bar.center().y())).name(),
              practice::ShareColour(0.0).name());
    EXPECT_EQ(At(key, QPoint(bar.right(), bar.center().y())).name(),
              practice::ShareColour(1.0).name());
    EXPECT_EQ(At(key, legend->NeverRect().center()).name(),
              practice::ShareColour(std::nullopt).name());
    EXPECT_TRUE(DarkIn(key, QRect(0, 0, bar.left() - 2, legend->height()))) << "its title";
    EXPECT_TRUE(DarkIn(key, QRect(legend->NeverRect().right() + 2, 0, 40, legend->height())))
        << "the text of the grey";
}

TEST_F(RecordWindowAlone, TheWeakestLineNamesTheThreeWeakestNotesAndFollowsNewRows) {
    EXPECT_EQ(Open().WeakestLine()->text(), U8(u8"苦手：まだ記録がありません"));
    window.reset();
    const QDateTime now = QDateTime::currentDateTime();
    std::vector<RecordRow> rows;
    // 5A (note 3) none right, 2E (27) one of four, 3F (19) two of four; the rest all right.
    for (int i = 0; i < 4; ++i) {
        rows.push_back(MadeRow(3, false, 1500, now));
        rows.push_back(MadeRow(27, i == 0, 1500, now));
        rows.push_back(MadeRow(19, i < 2, 1500, now));
        rows.push_back(MadeRow(10, true, 600, now));
        rows.push_back(MadeRow(11, true, 900, now));
    }
    Write(rows);
    Open();
    EXPECT_EQ(window->WeakestLine()->text(), U8(u8"苦手：5A　ラ、2E　ミ、3F　ファ"));
    // Note 10 missed many times: it becomes the weakest, from the new rows alone.
    for (int i = 0; i < 30; ++i) {
        const RecordRow row = MadeRow(10, false, 4000, now);
        Count(row);
        window->RowAdded(row);
    }
    EXPECT_EQ(window->WeakestLine()->text(), U8(u8"苦手：4A　ラ、5A　ラ、2E　ミ"));
    const QImage shot = window->StaffView()->grab().toImage();
    EXPECT_EQ(At(shot, window->StaffView()->NoteheadCentre(10)).name(),
              practice::ShareColour(0.0).name());
}

TEST_F(RecordWindowAlone, TheSessionLineCountsTheRowsSinceItsOwnerStartedLeavingAbsentOnesOut) {
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-600);
    Write({MadeRow(5, true, 400, start.addSecs(-60)), // before this run
           MadeRow(6, true, 800, start.addSecs(10)), MadeRow(7, false, 1200, start.addSecs(20)),
           MadeRow(8, true, 2000, start.addSecs(30))});
    Open(start);
    EXPECT_EQ(window->SessionLine()->text(), U8(u8"今回：3問、正答率67％、中央値1.2秒"));
    RecordRow absent = MadeRow(9, false, -1, start.addSecs(40));
    absent.absent = true;
    window->RowAdded(absent);
    EXPECT_EQ(window->SessionLine()->text(), U8(u8"今回：3問、正答率67％、中央値1.2秒"));
    window->RowAdded(MadeRow(9, false, -1, start.addSecs(50))); // time up: shown, no answer
    EXPECT_EQ(window->SessionLine()->text(), U8(u8"今回：4問、正答率50％、中央値1.2秒"));
    window->RowAdded(MadeRow(9, true, 300, start.addSecs(60)));
    EXPECT_EQ(window->SessionLine()->text(), U8(u8"今回：5問、正答率60％、中央値1.0秒"));
    window.reset();
    EXPECT_EQ(Open(QDateTime::currentDateTimeUtc()).SessionLine()->text(),
              U8(u8"今回：まだ答えていません"));
}

// The rows of the plot's test, around noon today: two sessions today, one yesterday, a day 10
// days ago, one 50 days ago and one 100 days ago.
QDateTime Noon() {
    return QDateTime(QDate::currentDate(), QTime(12, 0));
}
std::vector<RecordRow> PlotRows() {
    const QDateTime noon = Noon();
    return {
        MadeRow(1, true, 500, noon.addDays(-100)),
        MadeRow(2, true, 3000, noon.addDays(-50)),
        MadeRow(3, false, 4000, noon.addDays(-50)),
        MadeRow(4, true, 500, noon.addDays(-10)),
        MadeRow(5, true, 1000, noon.addDays(-1)),
        MadeRow(6, true, 1000, noon.addSecs(-3 * 3600)), // a session at 9 ...
        MadeRow(7, false, 2000, noon.addSecs(-3 * 3600 + 600)),
        MadeRow(8, true, 1000, noon.addSecs(-60)), // ... and one at noon
        MadeRow(9, false, -1, noon.addSecs(-30)),
    };
}

struct RangeCase {
    PlotRange range;
    std::vector<double> shares;
    std::vector<double> medians;
    int tickDays; // whole days between the date axis's ticks
};

TEST_F(RecordWindowAlone, EachRangeShowsItsPointsPerSessionOrPerDayWithRoundTicks) {
    const QDateTime now = Noon();
    Write(PlotRows());
    for (int i = 0; i < 40; ++i) { // a few more notes coloured, for a picture to look at
        Count(MadeRow(1 + i % 13, i % 3 != 0, 600 + 100 * (i % 7), now));
    }
    Open();
    if (!qEnvironmentVariableIsEmpty("SOLVARET_SAVE_SHOT")) {
        window->grab().save(qEnvironmentVariable("SOLVARET_SAVE_SHOT"));
    }
    EXPECT_EQ(Plot().Range(), PlotRange::Week);
    const std::vector<RangeCase> cases = {
        {PlotRange::Week, {100, 50, 50}, {1.0, 1.5, 1.0}, 1},
        {PlotRange::Month, {100, 100, 50}, {0.5, 1.0, 1.0}, 5},
    };
    for (const RangeCase& c : cases) {
        Plot().RangeButton(c.range)->click();
        SCOPED_TRACE(int(c.range));
        EXPECT_TRUE(Plot().RangeButton(c.range)->isChecked());
        EXPECT_EQ(Plot().Range(), c.range);
        std::vector<double> shares, medians;
        for (const QPointF& p : SharePoints()) {
            shares.push_back(p.y());
        }
        for (const QPointF& p : MedianPoints()) {
            medians.push_back(p.y());
        }
        EXPECT_EQ(shares, c.shares);
        EXPECT_EQ(medians, c.medians);
        const QDateTimeAxis* days = Plot().DaysAxis();
        EXPECT_EQ(days->max(), now.date().addDays(1).startOfDay());
        EXPECT_EQ(days->min().time(), QTime(0, 0));
        EXPECT_EQ(days->min().daysTo(days->max()), qint64(c.tickDays) * (days->tickCount() - 1));
    }
    // 90 days: a point per day, from 50 days ago; everything: from 100 days ago.
    Plot().RangeButton(PlotRange::Quarter)->click();
    ASSERT_FALSE(SharePoints().isEmpty());
    EXPECT_EQ(SharePoints().first().x(),
              QDateTime(now.date().addDays(-50), QTime(12, 0)).toMSecsSinceEpoch());
    EXPECT_DOUBLE_EQ(SharePoints().first().y(), 50.0);
    EXPECT_DOUBLE_EQ(MedianPoints().first().y(), 3.5);
    EXPECT_EQ(Plot().DaysAxis()->min().daysTo(Plot().DaysAxis()->max()) %
                  (Plot().DaysAxis()->tickCount() - 1),
              0);
    Plot().RangeButton(PlotRange::All)->click();
    EXPECT_EQ(SharePoints().first().x(),
              QDateTime(now.date().addDays(-100), QTime(12, 0)).toMSecsSinceEpoch());
    EXPECT_GE(Plot().DaysAxis()->min().daysTo(Plot().DaysAxis()->max()), 101);
    // Round ticks: 0 25 50 75 100 % on the left; half seconds on the right, the longest median
    // (3.5 s) under the top.
    EXPECT_EQ(Plot().PercentAxis()->min(), 0.0);
    EXPECT_EQ(Plot().PercentAxis()->max(), 100.0);
    EXPECT_EQ(Plot().PercentAxis()->tickCount(), 5);
    EXPECT_EQ(Plot().SecondsAxis()->min(), 0.0);
    EXPECT_EQ(Plot().SecondsAxis()->tickCount(), 5);
    EXPECT_DOUBLE_EQ(Plot().SecondsAxis()->max(), 4.0); // ticks 0 1 2 3 4
    // Green for right answers as on the staff, another colour for time.
    EXPECT_EQ(Plot().ShareSeries()->color().name(), practice::ShareColour(1.0).name());
    EXPECT_NE(Plot().MedianSeries()->color().hue(), practice::ShareColour(1.0).hue());
}

TEST_F(RecordWindowAlone, APointsTooltipGivesItsAnswerCount) {
    Write(PlotRows());
    Open();
    const QList<QPointF> points = SharePoints();
    ASSERT_EQ(points.size(), 3);
    const QString last = Plot().TipNear(points.last().x() + 1000);
    EXPECT_TRUE(last.endsWith(U8(u8"：2問、正答率50％、中央値1.0秒"))) << last.toStdString();
    const QString at =
        QDateTime::fromMSecsSinceEpoch(qint64(points.last().x())).toString("M/d H:mm");
    EXPECT_TRUE(last.startsWith(at)) << last.toStdString();
    emit Plot().ShareSeries()->hovered(points[1], true);
    EXPECT_EQ(QToolTip::text(), Plot().TipNear(points[1].x()));
    EXPECT_TRUE(QToolTip::text().contains(U8(u8"2問"))) << QToolTip::text().toStdString();
}

TEST_F(RecordWindowAlone, ANewRowMovesTheLastPointOrAddsOneWithoutReadingTheRecordAgain) {
    const QDateTime now = QDateTime::currentDateTime();
    Write({MadeRow(1, true, 1000, now.addSecs(-120))});
    Open();
    record.Close(); // from now on, only the new rows reach the window
    ASSERT_EQ(SharePoints().size(), 1);
    window->RowAdded(MadeRow(2, false, 3000, now.addSecs(-60)));
    ASSERT_EQ(SharePoints().size(), 1);
    EXPECT_DOUBLE_EQ(SharePoints()[0].y(), 50.0);
    EXPECT_DOUBLE_EQ(MedianPoints()[0].y(), 2.0);
    EXPECT_DOUBLE_EQ(Plot().SecondsAxis()->max(), 2.0);
    RecordRow absent = MadeRow(3, false, -1, now.addSecs(-50));
    absent.absent = true;
    window->RowAdded(absent);
    EXPECT_DOUBLE_EQ(SharePoints()[0].y(), 50.0) << "an absent row changes nothing";
    // An hour later: a new session, a new point.
    const QDateTime later = now.addSecs(3600);
    window->RowAdded(MadeRow(4, true, 5000, later));
    ASSERT_EQ(SharePoints().size(), 2);
    EXPECT_EQ(SharePoints()[1].x(), later.toMSecsSinceEpoch());
    EXPECT_DOUBLE_EQ(SharePoints()[1].y(), 100.0);
    EXPECT_DOUBLE_EQ(Plot().SecondsAxis()->max(), 6.0); // 5 s under 4 steps of 1.5 s
    // Per day: the day's point moves.
    Plot().RangeButton(PlotRange::Month)->click();
    const int days = int(SharePoints().size());
    window->RowAdded(MadeRow(5, true, 1000, later.addSecs(60)));
    EXPECT_EQ(int(SharePoints().size()), days);
    EXPECT_DOUBLE_EQ(SharePoints().last().y(), later.date() == now.date() ? 75.0 : 100.0);
}

// What the window shows of the record: each range's points and their tooltips, the date axis,
// the seconds axis and the session line.
struct Figures {
    std::vector<QList<QPointF>> shares, medians;
    std::vector<QStringList> tips;
    std::vector<QDateTime> from;
    std::vector<double> seconds;
    QString session;
    bool operator==(const Figures&) const = default;
};

Figures FiguresOf(practice::RecordWindow& window) {
    Figures figures;
    practice::RecordPlotView& plot = *window.PlotView();
    for (PlotRange range :
         {PlotRange::Week, PlotRange::Month, PlotRange::Quarter, PlotRange::All}) {
        plot.RangeButton(range)->click();
        figures.shares.push_back(plot.ShareSeries()->points());
        figures.medians.push_back(plot.MedianSeries()->points());
        QStringList tips;
        for (const QPointF& point : plot.ShareSeries()->points()) {
            tips << plot.TipNear(point.x());
        }
        figures.tips.push_back(tips);
        figures.from.push_back(plot.DaysAxis()->min());
        figures.seconds.push_back(plot.SecondsAxis()->max());
    }
    plot.RangeButton(PlotRange::Week)->click();
    figures.session = window.SessionLine()->text();
    return figures;
}

TEST_F(RecordWindowAlone, AfterNewRowsItShowsWhatAFreshReadOfTheRecordShows) {
    const QDateTime noon = Noon();
    const QDateTime start = noon.addSecs(-2 * 3600);
    std::vector<RecordRow> before = PlotRows();
    // More old days, summed up by the record: absent rows among them, an odd or even number of
    // times to answer.
    for (int day = 8; day < 40; day += 3) {
        for (int i = 0; i < 5; ++i) {
            RecordRow row =
                MadeRow(1 + i, i % 2 == 0, i == 3 && day % 2 == 0 ? -1 : 400 * (i + day % 4),
                        noon.addDays(-day).addSecs(60 * i));
            row.absent = i == 4;
            before.push_back(row);
        }
    }
    std::sort(before.begin(), before.end(), [](auto& a, auto& b) { return a.timeUtc < b.timeUtc; });
    Write(before);
    const auto add = [&](const RecordRow& row) {
        ASSERT_EQ(record.Add(row), practice::Record::Added::Written);
        Count(row);
        window->RowAdded(row);
    };
    // Rows that come while the window reads the record count once, after what it read.
    window = std::make_unique<practice::RecordWindow>(
        record, stats, [](bool) {}, start.toUTC());
    window->ShowAndRaise(drill.get());
    ASSERT_TRUE(Plot().Loading());
    add(MadeRow(10, true, 700, noon.addSecs(30)));
    RecordRow absent = MadeRow(11, false, -1, noon.addSecs(40));
    absent.absent = true;
    add(absent);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !Plot().Loading(); }, 5000));
    // Rows after it has read: the same session, an absent row, a session an hour later.
    add(MadeRow(12, false, 2500, noon.addSecs(90)));
    add(absent);
    add(MadeRow(13, true, 4500, noon.addSecs(3600)));
    add(MadeRow(14, true, 600, noon.addSecs(3660)));
    const Figures followed = FiguresOf(*window);
    EXPECT_EQ(followed.session, U8(u8"今回：6問、正答率67％、中央値1.0秒"));
    ASSERT_EQ(followed.shares[0].size(), 4) << "yesterday, two sessions today, one an hour on";
    window.reset();
    Open(start.toUTC());
    EXPECT_EQ(FiguresOf(*window), followed);
    // The days before the last 7 as the record sums them up, as they are row by row.
    window.reset();
    Figures everyRow = FiguresOf(Open(start.addYears(-10).toUTC()));
    everyRow.session = followed.session;
    EXPECT_EQ(everyRow, followed);
    EXPECT_GT(followed.shares[3].size(), 10) << "a point for each old day";
}

TEST_F(RecordWindowAlone, TheStatusLineShowsAMessageAndHidesWhenEmpty) {
    Open();
    EXPECT_FALSE(window->StatusLine()->isVisible());
    window->SetStatusLine(U8(u8"MIDIが使えません。"));
    EXPECT_TRUE(window->StatusLine()->isVisible());
    EXPECT_EQ(window->StatusLine()->text(), U8(u8"MIDIが使えません。"));
    window->SetStatusLine(QString());
    EXPECT_FALSE(window->StatusLine()->isVisible());
}

TEST_F(RecordWindowAlone, TheWeakNotesBoxWritesItsSettingAndTellsItsOwner) {
    StorePractice(kWeakNotes, 1);
    Open();
    EXPECT_TRUE(window->WeakNotesBox()->isChecked());
    window->WeakNotesBox()->click();
    EXPECT_EQ(weakCalls, std::vector<bool>{false});
    EXPECT_EQ(app.GetProfileInt(kPracticeSection, kWeakNotes, 7), 0u);
}

// On a screen with room for it, the window is its content as laid out without a scroll area:
// the content's minimum, no scroll bar; a line shown makes the window taller, as before.
TEST_F(RecordWindowAlone, OnAScreenWithRoomTheContentFillsTheWindowWithoutAScrollBar) {
    Open();
    const QWidget& content = *window->Scroll()->widget();
    EXPECT_EQ(window->minimumSize(), content.minimumSizeHint());
    EXPECT_EQ(QRect(content.mapTo(window.get(), QPoint(0, 0)), content.size()), window->rect());
    EXPECT_FALSE(window->Scroll()->verticalScrollBar()->isVisible());
    EXPECT_FALSE(window->Scroll()->horizontalScrollBar()->isVisible());
    window->resize(window->minimumSize());
    testing_support::Pump(20);
    const int minimum = window->minimumHeight();
    window->SetStatusLine(QStringLiteral("MIDI"));
    EXPECT_TRUE(
        testing_support::PumpUntil([&] { return window->minimumHeight() > minimum; }, 1000));
    EXPECT_GE(window->height(), window->minimumHeight());
    EXPECT_EQ(content.height(), window->height());
    EXPECT_FALSE(window->Scroll()->verticalScrollBar()->isVisible());
}

// The drill window at each corner and edge of the screen: the record window opens clear of it,
// on the screen.
TEST_F(RecordWindowAlone, ItOpensClearOfTheDrillWindowOnTheScreen) {
    const QRect screen = drill->screen()->availableGeometry();
    const std::vector<QPoint> places = {screen.topLeft(),
                                        QPoint(screen.right() - 139, screen.top()),
                                        QPoint(screen.left(), screen.bottom() - 199),
                                        QPoint(screen.right() - 139, screen.bottom() - 199),
                                        QPoint(screen.center().x() - 70, screen.top())};
    for (const QPoint& place : places) {
        drill->move(place);
        testing_support::Pump(10);
        Open();
        SCOPED_TRACE(testing::Message() << "drill at " << place.x() << "," << place.y());
        EXPECT_FALSE(window->frameGeometry().intersects(drill->frameGeometry()))
            << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
            << window->frameGeometry().width() << "x" << window->frameGeometry().height();
        EXPECT_TRUE(screen.contains(window->frameGeometry()));
        window->close();
        window.reset();
    }
}

TEST_F(RecordWindowAlone, AStoredPlaceOffTheScreenOpensOnTheScreen) {
    drill->move(drill->screen()->availableGeometry().right() - 139, 0);
    StorePractice(kWindowX, 2147483647);
    StorePractice(kWindowY, 2147483647);
    Open();
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window->frameGeometry()))
        << window->frameGeometry().x() << "," << window->frameGeometry().y();
    EXPECT_FALSE(window->frameGeometry().intersects(drill->frameGeometry()));
}

} // namespace
} // namespace practice_test
