#include "DialogBuilder.h"

#include "afxstr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

namespace afx {
namespace {

// Installed stand-ins for the dialog fonts of Windows.
struct FontSubstitute {
    const char8_t* name;
    const char* installed;
};
constexpr FontSubstitute kFontSubstitutes[] = {
    {u8"ＭＳ Ｐゴシック", "IPAPGothic"},
    {u8"MS PGothic", "IPAPGothic"},
    {u8"ＭＳ ゴシック", "IPAGothic"},
    {u8"MS Gothic", "IPAGothic"},
};

QString InstalledFamily(const QString& name) {
    if (QFontDatabase::hasFamily(name)) {
        return name;
    }
    for (const FontSubstitute& sub : kFontSubstitutes) {
        if (FromResource(sub.name) == name && QFontDatabase::hasFamily(sub.installed)) {
            return sub.installed;
        }
    }
    return {}; // the application's default family
}

int MulDiv(int value, int num, int den) {
    const long long p = static_cast<long long>(value) * num;
    return static_cast<int>(p >= 0 ? (p + den / 2) / den : (p - den / 2) / den);
}

// "&&" -> "&", a single '&' (a mnemonic mark) dropped.
QString WithoutMnemonics(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
        } else if (text[i] == u'&') {
            continue;
        }
        out += text[i];
    }
    return out;
}

QPixmap IconPixmap(UINT iconId) {
    const IconResource* icon = FindIcon(iconId);
    if (icon == nullptr || icon->images.empty()) {
        return {};
    }
    // The standard icon size, else the largest image there is.
    const IconImage* best = &icon->images.front();
    for (const IconImage& image : icon->images) {
        if (image.size == 32 || (best->size != 32 && image.size > best->size)) {
            best = &image;
        }
    }
    return QPixmap(best->xpm);
}

QWidget* MakeEdit(QWidget* dialog, const DialogControl& c) {
    auto* edit = new QLineEdit(dialog);
    edit->setFrame((c.style & WS_BORDER) != 0);
    edit->setAlignment(((c.style & ES_RIGHT) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    edit->setReadOnly((c.style & ES_READONLY) != 0);
    edit->setText(FromResource(c.text));
    if (!edit->hasFrame()) {
        // A borderless edit box looks like the dialog's own background.
        QPalette pal = edit->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::Window));
        edit->setPalette(pal);
    }
    return edit;
}

QWidget* MakeControl(QWidget* dialog, const DialogControl& c,
                     const std::function<void(int)>& onButton) {
    switch (c.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        auto* button = new QPushButton(FromResource(c.text), dialog);
        button->setAutoDefault(true); // a focused button takes Enter, as on Windows
        button->setDefault(c.kind == ControlKind::DefPushButton);
        const int id = c.id;
        QObject::connect(button, &QPushButton::clicked, dialog, [onButton, id] { onButton(id); });
        return button;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(FromResource(c.text), dialog);
    case ControlKind::Edit:
        return MakeEdit(dialog, c);
    case ControlKind::ComboBox:
        return new QComboBox(dialog); // filled by the dialog when it opens

    case ControlKind::Icon: {
        auto* label = new QLabel(dialog);
        label->setPixmap(IconPixmap(c.iconId));
        return label;
    }
    case ControlKind::Static:
        break;
    }
    auto* label = new QLabel(dialog);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    label->setText(FromResource(c.text));
    return label;
}

} // namespace

QFont DialogFont(const DialogTemplate& tmpl) {
    QFont font;
    if (tmpl.fontName != nullptr) {
        const QString family = InstalledFamily(FromResource(tmpl.fontName));
        if (!family.isEmpty()) {
            font.setFamily(family);
        }
    }
    if (tmpl.fontPointSize > 0) {
        font.setPointSize(tmpl.fontPointSize);
    }
    return font;
}

QFont UiFont() {
    DialogTemplate tmpl{};
    tmpl.fontName = u8"ＭＳ Ｐゴシック";
    tmpl.fontPointSize = 9;
    return DialogFont(tmpl);
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(width / 26 + 1) / 2, metrics.height()};
}

QRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int cx, int cy) {
    return {MulDiv(x, units.x, 4), MulDiv(y, units.y, 8), MulDiv(cx, units.x, 4),
            MulDiv(cy, units.y, 8)};
}

namespace {
// Sets w to the template's rectangle of c.
void PlaceControl(QWidget* w, const DialogControl& c, const DialogBaseUnits& units) {
    QRect rect = MapDialogRect(units, c.x, c.y, c.cx, c.cy);
    if (c.kind == ControlKind::CheckBox && w->sizeHint().height() > rect.height()) {
        // The style's indicator may be taller than the template's line of text:
        // grow the box about its middle so that the whole indicator shows.
        const int grow = w->sizeHint().height() - rect.height();
        rect.adjust(0, -(grow / 2), 0, grow - grow / 2);
    }
    w->setGeometry(rect);
    if (c.kind == ControlKind::Icon && w->sizeHint().isValid()) {
        w->resize(w->sizeHint()); // an icon control takes the icon's own size
    }
}

// A static text's mnemonic moves the focus to the next tab stop after it;
// with SS_NOPREFIX its '&' is shown as it is.
void ConnectMnemonics(const DialogTemplate& tmpl,
                      const std::vector<std::pair<int, QWidget*>>& controls) {
    for (size_t i = 0; i < controls.size(); ++i) {
        const DialogControl& c = tmpl.controls[i];
        if (c.kind != ControlKind::Static || (c.style & SS_NOPREFIX)) {
            continue;
        }
        auto* label = static_cast<QLabel*>(controls[i].second);
        QWidget* buddy = nullptr;
        for (size_t j = i + 1; j < controls.size() && buddy == nullptr; ++j) {
            if (tmpl.controls[j].style & WS_TABSTOP) {
                buddy = controls[j].second;
            }
        }
        if (buddy != nullptr) {
            label->setBuddy(buddy);
        } else {
            label->setText(WithoutMnemonics(label->text()));
        }
    }
}
} // namespace

std::vector<std::pair<int, QWidget*>>
BuildDialogControls(QWidget* dialog, const DialogTemplate& tmpl,
                    const std::function<void(int)>& onButton) {
    const DialogBaseUnits units = BaseUnitsOf(dialog->font());
    std::vector<std::pair<int, QWidget*>> controls;
    QWidget* lastTabStop = nullptr;
    for (const DialogControl& c : tmpl.controls) {
        QWidget* w = MakeControl(dialog, c, onButton);
        PlaceControl(w, c, units);
        if (c.id != -1) {
            w->setObjectName(QString::number(c.id));
        }
        if (c.style & WS_TABSTOP) {
            w->setFocusPolicy(Qt::StrongFocus);
            if (lastTabStop != nullptr) {
                QWidget::setTabOrder(lastTabStop, w);
            }
            lastTabStop = w;
        } else if (w->focusPolicy() != Qt::NoFocus) {
            w->setFocusPolicy(Qt::ClickFocus);
        }
        controls.emplace_back(c.id, w);
    }
    ConnectMnemonics(tmpl, controls);
    for (const auto& [id, w] : controls) {
        w->show();
    }
    return controls;
}

} // namespace afx
