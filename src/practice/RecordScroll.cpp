#include "practice/RecordScroll.h"

#include <QEvent>
#include <QScrollBar>

namespace practice {

RecordScroll::RecordScroll(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus); // the tab order runs through the content's controls alone
    setWidgetResizable(true);
    setWidget(content);
}

void RecordScroll::SetRoom(QSize room) {
    if (room != m_room) {
        m_room = room;
        updateGeometry();
    }
}

QSize RecordScroll::sizeHint() const {
    return widget()->sizeHint();
}

QSize RecordScroll::minimumSizeHint() const {
    const QSize content = widget()->minimumSizeHint();
    QSize minimum = content;
    // Content too tall for the room scrolls up and down, with its scroll bar beside it; too
    // wide, it scrolls across.
    if (content.height() > m_room.height()) {
        minimum.rwidth() += verticalScrollBar()->sizeHint().width();
    }
    if (content.width() > m_room.width()) {
        minimum.rheight() += horizontalScrollBar()->sizeHint().height();
    }
    return minimum.boundedTo(m_room);
}

bool RecordScroll::eventFilter(QObject* watched, QEvent* event) {
    // The content's minimum changed (a line shown, the staff's range): so did this one.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace practice
