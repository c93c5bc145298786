#include "dialogs/box_caption.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QShowEvent>
#include <QSpacerItem>

namespace {

// Title bars hold the window's icon and up to three buttons, each about as wide as the bar is
// high, with some space between them.
constexpr int kTitleBarExtraHeights = 6;

const char kFittedProperty[] = "kovCaptionFitted";

class BoxCaptionFitter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Before the box's own show handling, which sizes it from its layout.
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                FitCaption(*box);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int CaptionWidth(const QString& caption) {
    QFont title = QApplication::font();
    title.setBold(true);
    const QFontMetrics metrics(title);
    return metrics.horizontalAdvance(caption) + kTitleBarExtraHeights * metrics.height();
}

void FitCaption(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr || box.property(kFittedProperty).toBool()) {
        return;
    }
    box.setProperty(kFittedProperty, true);
    // A strut across the box's grid: the box takes its width from the grid's minimum.
    grid->addItem(new QSpacerItem(CaptionWidth(box.windowTitle()), 0, QSizePolicy::Fixed,
                                  QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

void FitEveryBoxToItsCaption() {
    static BoxCaptionFitter* fitter = nullptr;
    if (fitter == nullptr) {
        fitter = new BoxCaptionFitter(qApp);
        qApp->installEventFilter(fitter);
    }
}
