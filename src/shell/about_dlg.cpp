/*
 * Builds a fixed-size dialog once in the constructor, then paints two pictures by hand on every
 * paint event. The constructor only reserves rectangles for those two, and paintEvent reads them,
 * while the rest of the content is child widgets. Both pictures are held by reference, so they
 * must outlive the dialog.
 */
#include "shell/about_dlg.h"

#include "dialogs/about_texts.h"
#include "shell/resources.h"
#include "shell/transparent_bitmap.h"

#include <QBitmap>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

QLabel* Text(DialogLayout& layout, const std::string& text, int x, int y, int w, int h) {
    QLabel* label = layout.Label(QString::fromLatin1(text), x, y, w, h);
    // A QLabel centres its text vertically unless told otherwise; top alignment keeps the lines at
    // their given y.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

CAboutDlg::CAboutDlg(const QPixmap& picture, const QPixmap& logo, QWidget* parent)
    : TemplateDialog(258, 140, Placement::Normal, parent), m_picture(picture), m_logo(logo) {
    DialogLayout& l = Layout();
    setWindowTitle(QString::fromLatin1(AboutTexts::TITLE));

    QLabel* icon = l.Label(QString(), 202, 9, 21, 20);
    icon->setPixmap(LoadIcon(IDI_APPLICATION_ICON).pixmap(32, 32));
    icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_logoFrame = l.Rect(112, 9, 64, 21);
    Text(l, AboutTexts::PROGRAM, 112, 39, 123, 17);
    Text(l, AboutTexts::ProtocolVersionLine(), 112, 56, 113, 10);
    auto* line = l.Place(new QFrame(this), 112, 69, 113, 1);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // A sunken line is drawn as a dark and a light row, so it gets two pixels whatever the layout
    // makes of a height of 1.
    line->setFixedHeight(2);
    Text(l, AboutTexts::MAKER, 112, 74, 113, 10);
    Text(l, AboutTexts::VersionLine(), 112, 84, 113, 10);
    Text(l, AboutTexts::SIGNATURE, 112, 104, 113, 10);
    m_pictureFrame = l.Rect(7, 9, 83, 127);

    // A picture control shows its bitmap at the bitmap's own size, cut by the window's edge.
    QLabel* strip = l.Label(QString(), 242, 0, 17, 216);
    QPixmap stripPicture = LoadBitmap(IDB_ABOUT_STRIP);
    // The label knows no transparent colour, so the strip carries its own mask: pixels of exactly
    // 192, 192, 192 are not drawn.
    stripPicture.setMask(stripPicture.createMaskFromColor(kAboutTransparentColour));
    strip->setPixmap(stripPicture);
    // Replaces the 17 by 216 given above. The size is in logical pixels: 100 pixels at a device
    // pixel ratio of 2 take 50.
    strip->resize(stripPicture.deviceIndependentSize().toSize());

    QPushButton* ok = l.Button(QStringLiteral("OK"), 112, 122, 49, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void CAboutDlg::paintEvent(QPaintEvent* event) {
    TemplateDialog::paintEvent(event);
    QPainter painter(this);
    DrawTransparentBitmap(painter, m_picture, m_pictureFrame, kAboutTransparentColour, nullptr,
                          ALIGN_CENTRE);
    DrawTransparentBitmap(painter, m_logo, m_logoFrame, kAboutTransparentColour, nullptr,
                          ALIGN_TOP_LEFT);
}
