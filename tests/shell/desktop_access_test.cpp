// The monitor window and the About box for users of a screen reader and of the keyboard, and the
// help pages found where an install puts them.
#include "desktop_fixture.h"

#include "shell/about_dlg.h"
#include "shell/help_pages.h"
#include "shell/resources.h"

#include <QAccessible>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include <fstream>

namespace {

QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
}

TEST_F(DesktopTest, TheMonitorWindowsButtonsMenusAndLogHaveNames) {
    Start();
    Window().show();
    QStringList buttons;
    for (QToolButton* button : Window().ToolBar()->findChildren<QToolButton*>()) {
        // The tool bar's own button for what does not fit is hidden while all fits.
        if (button->isVisibleTo(Window().ToolBar())) {
            buttons << AccessibleName(button);
        }
    }
    EXPECT_EQ(buttons, QStringList({"Save", "Print", "Preview", "Login", "Configuration",
                                    "About KOV Login", "Help"}));
    QStringList menus;
    for (QAction* menu : Window().menuBar()->actions()) {
        menus << menu->text();
    }
    EXPECT_EQ(menus, QStringList({"&KOV", "&Window"}));
    EXPECT_EQ(AccessibleName(app->m_pTextView), "Monitor");
}

TEST(AboutBoxKeyboard, OkIsTheDefaultAndEscapeClosesTheBox) {
    QPixmap picture = LoadBitmap(IDB_ABOUT_PICTURE);
    QPixmap logo = LoadBitmap(IDB_ABOUT_LOGO);
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        CAboutDlg about(picture, logo);
        ShowActive(about);
        QList<QPushButton*> buttons = about.findChildren<QPushButton*>();
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_TRUE(buttons[0]->isDefault());
        EXPECT_EQ(AccessibleName(buttons[0]), "OK");
        EXPECT_TRUE(HasFocus(about, buttons[0]));
        QTest::keyClick(about.focusWidget(), static_cast<Qt::Key>(key));
        EXPECT_FALSE(about.isVisible());
        EXPECT_EQ(about.result(), key == Qt::Key_Return ? QDialog::Accepted : IDCANCEL);
    }
}

TEST(HelpPagesFolder, BesideTheProgramAsBuiltElseWhereTheInstallPutsThem) {
    TempFolder folder;
    const std::filesystem::path program = folder.Path() / "usr/libexec/kovlogin";
    const std::filesystem::path installed = folder.Path() / "usr/share/kovlogin/help";
    std::filesystem::create_directories(program);
    for (const std::filesystem::path& pages : {installed, program / "help"}) {
        std::filesystem::create_directories(pages);
        std::ofstream(pages / "index.html") << "<html></html>";
        EXPECT_EQ(HelpPages::FindFolder(QString::fromStdString(program.string())),
                  QString::fromStdString(pages.string()));
    }
}

} // namespace
