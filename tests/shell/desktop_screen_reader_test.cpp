// The monitor log while a screen reader runs (run_with_session_bus.sh --screen-reader: the
// desktop's accessibility bus, and the word that a reader listens), as Orca hears it through
// Qt's AT-SPI bridge: each new line of the log is told as text inserted into the log and as a
// new item of its list, also when the oldest lines go.
#include "desktop_fixture.h"

#include <QAccessible>

namespace {

// What the program told the screen reader about the log: (event, text inserted).
std::vector<std::pair<QAccessible::Event, QString>> g_told;
const QObject* g_log = nullptr;

void RecordLogEvent(QAccessibleEvent* event) {
    if (event->object() != g_log) {
        return;
    }
    QString inserted;
    if (event->type() == QAccessible::TextInserted) {
        inserted = static_cast<QAccessibleTextInsertEvent*>(event)->textInserted();
    }
    g_told.emplace_back(event->type(), inserted);
}

class ScreenReaderTest : public DesktopTest {
protected:
    void SetUp() override {
        Start();
        ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }))
            << "this test needs a screen reader's accessibility bus (--screen-reader)";
        g_log = &app->TextView();
        g_told.clear();
        m_bridge = QAccessible::installUpdateHandler(RecordLogEvent);
    }
    void TearDown() override { QAccessible::installUpdateHandler(m_bridge); }

    QAccessible::UpdateHandler m_bridge = nullptr;
};

TEST_F(ScreenReaderTest, EveryNewLineOfTheLogIsTold) {
    QAccessibleInterface* log = QAccessible::queryAccessibleInterface(&app->TextView());
    ASSERT_NE(log, nullptr);
    ASSERT_EQ(log->childCount(), 1); // the listening line
    // A datagram the client cannot read: the session writes its error line.
    RouterSends(Bytes{1, 2, 3});
    ASSERT_TRUE(QTest::qWaitFor([&] { return LogHas("Error: Can't decode received message"); }));
    const std::pair<QAccessible::Event, QString> inserted{QAccessible::TextInserted,
                                                          "Error: Can't decode received message\n"};
    EXPECT_NE(std::find(g_told.begin(), g_told.end(), inserted), g_told.end());
    EXPECT_NE(std::find(g_told.begin(), g_told.end(),
                        std::make_pair(QAccessible::ObjectCreated, QString())),
              g_told.end());
    EXPECT_EQ(log->child(1)->text(QAccessible::Name), "Error: Can't decode received message");

    // A full log drops its oldest line for each new one: the reader hears that the list and
    // its text changed, and the items it asks for then are the new ones.
    for (int i = 0; i < MonitorLog::kEntryLimit; ++i) {
        app->TextView().AddText("line " + std::to_string(i), STYLE_NORMAL);
    }
    g_told.clear();
    app->TextView().AddText("the newest", STYLE_BLUE);
    EXPECT_NE(std::find(g_told.begin(), g_told.end(),
                        std::make_pair(QAccessible::ObjectReorder, QString())),
              g_told.end());
    EXPECT_EQ(log->childCount(), MonitorLog::kEntryLimit);
    EXPECT_EQ(log->child(0)->text(QAccessible::Name), "line 1");
    EXPECT_EQ(log->child(MonitorLog::kEntryLimit - 1)->text(QAccessible::Name), "the newest");
}

} // namespace
