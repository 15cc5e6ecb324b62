// Private to the framework: the widget of a view. It keeps the view's drawing
// in a surface image and shows that image; the view's own repaints (OnDraw)
// draw into the surface outside Qt's paint events, so that what they have
// drawn can be put on screen while a repaint is still running.
#pragma once

#include <QImage>
#include <QWidget>

class CWnd;

namespace afx {

class ViewWidget : public QWidget {
public:
    ViewWidget(CWnd* view, QWidget* parent);
    // The surface, (re)made (erased) when the widget outgrew it or the
    // screen's device-pixel ratio changed. Outside the view's own repaint a
    // new surface asks the view for a repaint (askRepaint).
    QImage* Surface(bool askRepaint = false);
    // Fills the surface with the window background colour.
    void Erase();
    // Puts the surface on screen now.
    void Present();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool SurfaceFits() const;
    CWnd* m_view;
    QImage m_surface;
};

} // namespace afx
