// Device contexts and drawing objects. Drawing is pixel-exact in logical
// pixels: a line paints its start point but not its end point; a bounding box
// is painted up to, not including, its right and bottom edges; no antialiasing.
// On a screen with a device-pixel ratio above 1 the same figure is drawn scaled.
#pragma once

#include "afxobject.h"
#include "afxstr.h"

#include <functional>

class QFont;
class QImage;
class CWnd;

class CGdiObject : public CObject {
public:
    ~CGdiObject() override = default;
    bool IsCreated() const { return m_bCreated; }

protected:
    bool m_bCreated = false;
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    // Every pen is solid (PS_SOLID, the only style the program draws with).
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
    int m_nWidth = 1;
    COLORREF m_color = 0;
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    BOOL CreateSolidBrush(COLORREF crColor);
    COLORREF m_color = 0;
};

namespace afx {
// The font DrawText uses: an installed Japanese font (found through
// fontconfig by family) at a pixel size that suits the small view.
QFont DrawTextFont();
} // namespace afx

class CDC : public CObject {
public:
    // Draws on image, whose device-pixel ratio scales logical coordinates.
    explicit CDC(QImage* image);
    ~CDC() override;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Select returns the object that was selected before (the stock pen or
    // brush on a fresh context).
    CPen* SelectObject(CPen* pPen);
    CBrush* SelectObject(CBrush* pBrush);

    POINT MoveTo(int x, int y);
    // Horizontal and vertical lines, one logical pixel wide; a line that is
    // neither (the program draws none) paints nothing.
    BOOL LineTo(int x, int y);
    BOOL Ellipse(int x1, int y1, int x2, int y2);
    COLORREF SetTextColor(COLORREF crColor);
    // Text in code page 932; nCount -1 means up to the NUL. The one format, 0:
    // left- and top-aligned, clipped to the rectangle, lines broken only at
    // '\n', each line on an opaque white background.
    int DrawText(const char* lpszString, int nCount, RECT* lpRect, UINT nFormat);

    // Called after each drawing operation (the view uses it to show progress).
    void SetOnChanged(std::function<void()> onChanged) { m_onChanged = std::move(onChanged); }

protected:
    void Changed();
    QImage* m_pImage;
    CPen m_stockPen;
    CBrush m_stockBrush;
    CPen* m_pPen;
    CBrush* m_pBrush;
    POINT m_pos{};
    COLORREF m_textColor = 0;
    std::function<void()> m_onChanged;
};

// The context of one repaint of a window.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
};
