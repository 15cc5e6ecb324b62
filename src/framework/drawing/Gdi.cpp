// Device contexts, pens and brushes on a QImage. Lines and ellipses are
// rasterized here, pixel by pixel in device pixels, so that the drawing
// conventions hold exactly: a line paints its start point and not its end
// point, a bounding box is painted up to, not including, its right and bottom
// edges, nothing is antialiased. Text goes through QPainter with a Japanese font.
#include "afx_testing.h"
#include "afxgdi.h"
#include "afxwnd.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {
int g_failPens = 0;
int g_failBrushes = 0;

bool TakeFailure(int& counter) {
    if (counter > 0) {
        --counter;
        return true;
    }
    return false;
}

QRgb ToRgb(COLORREF color) {
    return qRgb(GetRValue(color), GetGValue(color), GetBValue(color));
}

// Writes device pixels of one image, clipped to its bounds.
class Raster {
public:
    explicit Raster(QImage& image) : m_image(image), m_dpr(image.devicePixelRatio()) {}

    qreal Dpr() const { return m_dpr; }
    // The device pixel at which logical coordinate v begins.
    int Device(int v) const { return int(std::lround(v * m_dpr)); }

    // Device pixels [x0, x1) x [y0, y1).
    void FillDevice(int x0, int y0, int x1, int y1, QRgb rgb) {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, m_image.width());
        y1 = std::min(y1, m_image.height());
        for (int y = y0; y < y1; ++y) {
            auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(y));
            std::fill(line + x0, line + std::max(x0, x1), rgb);
        }
    }
    // Logical pixels [x0, x1) x [y0, y1).
    void FillLogical(int x0, int y0, int x1, int y1, QRgb rgb) {
        FillDevice(Device(x0), Device(y0), Device(x1), Device(y1), rgb);
    }
    void SetDevice(int x, int y, QRgb rgb) { FillDevice(x, y, x + 1, y + 1, rgb); }

private:
    QImage& m_image;
    qreal m_dpr;
};

bool Drawable(const QImage* image) {
    return image != nullptr && !image->isNull() &&
           (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32 ||
            image->format() == QImage::Format_ARGB32_Premultiplied);
}

// The width of a pen in logical pixels (0 means one pixel, as on Windows).
int PenWidth(const CPen& pen) {
    return std::max(pen.m_nWidth, 1);
}

// Whether the centre of device pixel (px, py) lies in the ellipse with centre
// (cx, cy) and half axes a, b.
bool InEllipse(int px, int py, double cx, double cy, double a, double b) {
    if (a <= 0 || b <= 0) {
        return false;
    }
    const double dx = (px + 0.5 - cx) / a;
    const double dy = (py + 0.5 - cy) / b;
    return dx * dx + dy * dy <= 1.0;
}

// The Japanese font of DrawText: the first installed of these families
// (fontconfig resolves them), at a pixel size that fits the small view.
QFont MakeTextFont() {
    static const char* const kFamilies[] = {
        "IPAPGothic",   "IPAGothic",  "Noto Sans CJK JP",    "Noto Sans JP",
        "TakaoPGothic", "VL PGothic", "Droid Sans Fallback",
    };
    QFont font;
    for (const char* family : kFamilies) {
        if (QFontDatabase::hasFamily(QString::fromLatin1(family))) {
            font.setFamily(QString::fromLatin1(family));
            break;
        }
    }
    font.setPixelSize(12);
    font.setStyleHint(QFont::SansSerif);
    return font;
}
} // namespace

namespace afx {
void FailNextGdiCreations(int pens, int brushes) {
    g_failPens = pens;
    g_failBrushes = brushes;
}

QFont DrawTextFont() {
    static const QFont font = MakeTextFont();
    return font;
}
} // namespace afx

BOOL CPen::CreatePen(int, int nWidth, COLORREF crColor) {
    if (m_bCreated || nWidth < 0 || TakeFailure(g_failPens)) {
        return FALSE;
    }
    m_nWidth = nWidth;
    m_color = crColor;
    m_bCreated = true;
    return TRUE;
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor) {
    if (m_bCreated || TakeFailure(g_failBrushes)) {
        return FALSE;
    }
    m_color = crColor;
    m_bCreated = true;
    return TRUE;
}

CDC::CDC(QImage* image) : m_pImage(image), m_pPen(&m_stockPen), m_pBrush(&m_stockBrush) {
    // The stock objects of a fresh context: a black 1-pixel solid pen, a white
    // brush. They are not created through CreatePen/CreateSolidBrush, so the
    // failure seam never hits them.
    m_stockPen.m_nWidth = 1;
    m_stockPen.m_color = RGB(0, 0, 0);
    m_stockBrush.m_color = RGB(255, 255, 255);
}

CDC::~CDC() = default;

void CDC::Changed() {
    if (m_onChanged) {
        m_onChanged();
    }
}

CPen* CDC::SelectObject(CPen* pPen) {
    if (pPen == nullptr || (!pPen->IsCreated() && pPen != &m_stockPen)) {
        return nullptr;
    }
    return std::exchange(m_pPen, pPen);
}

CBrush* CDC::SelectObject(CBrush* pBrush) {
    if (pBrush == nullptr || (!pBrush->IsCreated() && pBrush != &m_stockBrush)) {
        return nullptr;
    }
    return std::exchange(m_pBrush, pBrush);
}

POINT CDC::MoveTo(int x, int y) {
    return std::exchange(m_pos, POINT{x, y});
}

BOOL CDC::LineTo(int x, int y) {
    const POINT from = std::exchange(m_pos, POINT{x, y});
    if (!Drawable(m_pImage)) {
        return TRUE;
    }
    // One pixel row or column, the end point left out.
    Raster raster(*m_pImage);
    const QRgb rgb = ToRgb(m_pPen->m_color);
    if (from.y == y) {
        const int x0 = from.x <= x ? from.x : x + 1;
        const int x1 = from.x <= x ? x : from.x + 1;
        raster.FillLogical(x0, y, x1, y + 1, rgb);
    } else if (from.x == x) {
        const int y0 = from.y <= y ? from.y : y + 1;
        const int y1 = from.y <= y ? y : from.y + 1;
        raster.FillLogical(x, y0, x + 1, y1, rgb);
    } else {
        return TRUE;
    }
    Changed();
    return TRUE;
}

BOOL CDC::Ellipse(int x1, int y1, int x2, int y2) {
    if (!Drawable(m_pImage)) {
        return TRUE;
    }
    if (x2 < x1) {
        std::swap(x1, x2);
    }
    if (y2 < y1) {
        std::swap(y1, y2);
    }
    Raster raster(*m_pImage);
    const int left = raster.Device(x1);
    const int top = raster.Device(y1);
    const int right = raster.Device(x2);
    const int bottom = raster.Device(y2);
    const double cx = (left + right) / 2.0;
    const double cy = (top + bottom) / 2.0;
    const double a = (right - left) / 2.0;
    const double b = (bottom - top) / 2.0;
    const double pen = std::max(1.0, std::round(PenWidth(*m_pPen) * raster.Dpr()));
    const QRgb penRgb = ToRgb(m_pPen->m_color);
    const QRgb brushRgb = ToRgb(m_pBrush->m_color);
    for (int py = top; py < bottom; ++py) {
        for (int px = left; px < right; ++px) {
            if (!InEllipse(px, py, cx, cy, a, b)) {
                continue;
            }
            const bool inner = InEllipse(px, py, cx, cy, a - pen, b - pen);
            raster.SetDevice(px, py, inner ? brushRgb : penRgb);
        }
    }
    Changed();
    return TRUE;
}

COLORREF CDC::SetTextColor(COLORREF crColor) {
    return std::exchange(m_textColor, crColor);
}

int CDC::DrawText(const char* lpszString, int nCount, RECT* lpRect, UINT) {
    if (lpszString == nullptr || lpRect == nullptr) {
        return 0;
    }
    const std::size_t length = nCount < 0 ? std::strlen(lpszString) : std::size_t(nCount);
    QStringList lines = afx::FromCp932(std::string_view(lpszString, length)).split(u'\n');
    for (QString& line : lines) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
    }
    const QFont font = afx::DrawTextFont();
    const QFontMetrics metrics(font);
    const int lineHeight = metrics.height();
    const int textHeight = lineHeight * int(lines.size());
    if (!Drawable(m_pImage)) {
        return textHeight;
    }
    const QRect box(QPoint(lpRect->left, lpRect->top),
                    QPoint(lpRect->right - 1, lpRect->bottom - 1));
    int y = box.top();
    QPainter painter(m_pImage);
    painter.setFont(font);
    painter.setPen(QColor(ToRgb(m_textColor)));
    painter.setClipRect(box);
    for (const QString& line : lines) {
        const int width = metrics.horizontalAdvance(line);
        const int x = box.left();
        painter.fillRect(QRect(x, y, width, lineHeight), Qt::white);
        painter.drawText(QPoint(x, y + metrics.ascent()), line);
        y += lineHeight;
    }
    painter.end();
    Changed();
    return textHeight;
}

CPaintDC::CPaintDC(CWnd* pWnd) : CDC(pWnd != nullptr ? pWnd->GetPaintSurface() : nullptr) {
    if (pWnd != nullptr) {
        SetOnChanged([pWnd] { pWnd->OnSurfaceChanged(); });
    }
}
