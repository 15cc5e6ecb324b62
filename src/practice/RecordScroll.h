// The record window's content in a scroll area that asks for no more room than its screen has.
// Where the room is large enough for the content, it is the content, as laid out without it: its
// minimum and preferred sizes are the content's, and no scroll bar shows. On a screen shorter
// (or narrower) than the content's minimum, its minimum is the room, and the content scrolls.
#pragma once

#include <QScrollArea>

namespace practice {

class RecordScroll : public QScrollArea {
public:
    // content: the window's widgets in their layout, with the window's margins.
    RecordScroll(QWidget* content, QWidget* parent);

    // The most the window's client area can take on its screen. Unbounded until set.
    void SetRoom(QSize room);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize m_room{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
};

} // namespace practice
