// What the monitor view tests share: a view on screen (offscreen) over a profile in a fresh
// folder, a message box that records instead of asking, and waiting for the paints an update
// asked for.
#pragma once

#include "dialogs/widget_test_support.h"
#include "settings/temp_folder.h"

#include "platform/message_box.h"
#include "settings/profile_file.h"
#include "shell/prx_doc.h"
#include "shell/text_view.h"

#include <QScrollBar>

#include <string>
#include <vector>

class RecordingMessageBox : public IMessageBox {
public:
    struct Box {
        std::string text;
        std::string caption;
        unsigned type = 0;
    };

    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
        boxes.push_back({text, caption, type});
        return IDOK;
    }
    void MessageBeep(unsigned) override {}

    std::vector<Box> boxes;
};

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* pWidget) { pWidget->installEventFilter(this); }
    int nPaints = 0;

protected:
    bool eventFilter(QObject*, QEvent* pEvent) override {
        if (pEvent->type() == QEvent::Paint) {
            ++nPaints;
        }
        return false;
    }
};

// Fails the test, and closes the window, if a modal window opens while this lives.
class NoModalExpected {
public:
    NoModalExpected() {
        QObject::connect(&m_poll, &QTimer::timeout, [] {
            if (QWidget* pModal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "unexpected window " << pModal->windowTitle().toStdString();
                pModal->close();
            }
        });
        m_poll.start(0);
    }

private:
    QTimer m_poll;
};

class MonitorViewTest : public ::testing::Test {
protected:
    MonitorViewTest() {
        view.resize(480, 240);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        Settle();
    }

    // Delivers the pending events until the view stops painting: a pass that moved the content
    // asks for one more.
    void Settle() {
        int nSeen = -1;
        for (int nRound = 0; nRound < 50 && nSeen != paints.nPaints; ++nRound) {
            nSeen = paints.nPaints;
            QTest::qWait(10);
        }
    }

    void AddLines(int nEntries, const std::string& prefix = "line ") {
        for (int i = 0; i < nEntries; ++i) {
            view.AddText(prefix + std::to_string(i), static_cast<TextStyle>(i % 4));
        }
    }

    int ScrollY() const { return view.verticalScrollBar()->value(); }
    int ScrollX() const { return view.horizontalScrollBar()->value(); }
    int MaxScrollY() const { return view.verticalScrollBar()->maximum(); }

    TempFolder folder;
    ProfileFile profile{folder.Path() / "KELDO.INI"};
    RecordingMessageBox messageBox;
    CPRXDoc doc;
    CTextView view{doc, profile, messageBox};
    PaintCounter paints{view.viewport()};
};
