// The About box: program, protocol and version lines, the company, the application icon and
// the pictures, drawn without their light grey.
#pragma once

#include "dialogs/template_dialog.h"

#include <QPixmap>

class CAboutDlg : public TemplateDialog {
public:
    static constexpr int TEMPLATE_ID = 100;
    static constexpr int IDC_LOGO_FRAME = 1034;
    static constexpr int IDC_PICTURE_FRAME = 1036;

    // The pictures belong to the application, which loads them once.
    CAboutDlg(const QPixmap& picture, const QPixmap& logo, QWidget* parent = nullptr);

    // Where the pictures go: the rectangles of the two invisible frames.
    QRect PictureFrame() const { return m_pictureFrame; }
    QRect LogoFrame() const { return m_logoFrame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QPixmap& m_picture;
    const QPixmap& m_logo;
    QRect m_pictureFrame;
    QRect m_logoFrame;
};

// What the pictures leave out.
inline const QColor kAboutTransparentColour(192, 192, 192);
