/*
 * Builds the configuration window, fills it from a CConfigDlg and carries the user's actions back
 * to that model. Router rows are edited in the model alone: a row command runs there, then Refill
 * rebuilds the list from Rows(). SyncFromList takes selection and focus the other way, from list
 * to model. Both directions rely on list item i standing for row i, and Refill blocks the list's
 * signals so that a rebuild does not report itself as a user's change. The edit fields and the
 * buttons beside them are read only once, in OnOk.
 */
#include "dialogs/config_dlg_widget.h"

#include "dialogs/dialog_layout.h"
#include "dialogs/outcome_view.h"
#include "dialogs/qt_text.h"
#include "dialogs/router_dlg_widget.h"
#include "platform/string_table.h"
#include "platform/visible_text.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidget>

namespace {

// The heading ids and the four texts of each row in Refill have to match this count.
constexpr int COLUMNS = 4;

} // namespace

// The widget keeps a reference to the model, so the model is declared first and destroyed last.
int RunConfigDialog(const ConfigDlgSetup& setup, QWidget* parent) {
    CConfigDlg model(setup.settings, setup.reopenListenPort);
    ConfigDlgWidget widget(model, setup.help, parent, setup.routerIcon);
    return widget.exec();
}

// The order of the Place and Button calls is the tab order. Signals that lead to the model are
// connected at the end, so filling the controls reports nothing back to it.
ConfigDlgWidget::ConfigDlgWidget(CConfigDlg& model, HelpCallback help, QWidget* parent,
                                 QIcon routerIcon)
    : TemplateDialog(247, 206, Placement::Normal, parent), m_model(model), m_help(std::move(help)),
      m_routerIcon(routerIcon.isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                       : std::move(routerIcon)) {
    DialogLayout& l = Layout();
    setWindowTitle(QString::fromLatin1(CConfigDlg::TITLE));

    QLabel* siteLabel = l.Label(QString::fromLatin1(CConfigDlg::SITE_LABEL), 7, 10, 69, 8);
    m_siteAddress = l.Place(new QLineEdit(this), 78, 7, 88, 14);
    DialogLayout::Name(siteLabel, m_siteAddress);
    QLabel* portLabel = l.Label(QString::fromLatin1(CConfigDlg::PORT_LABEL), 7, 27, 66, 8);
    m_port = l.Place(new QLineEdit(this), 78, 24, 88, 14);
    // Lets the user type digits or leave the field empty, but sets no range: 99999 can be typed
    // and reaches OnOK as text.
    m_port->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_port));
    DialogLayout::Name(portLabel, m_port);
    m_notifications = l.Place(
        new QCheckBox(QString::fromLatin1(CConfigDlg::NOTIFICATIONS_LABEL), this), 7, 47, 170, 10);

    const QString trustedLabel = QString::fromLatin1(CConfigDlg::TRUSTED_LABEL);
    QGroupBox* trusted = l.Group(trustedLabel, 7, 67, 233, 133);
    // With the group box as their parent, the two radio buttons exclude each other. Their
    // positions still count from the dialog's corner, as PlaceWidget subtracts the parent's
    // offset.
    m_reject = l.Place(new QRadioButton(QString::fromLatin1(CConfigDlg::REJECT_LABEL), trusted), 14,
                       82, 152, 10);
    m_report = l.Place(new QRadioButton(QString::fromLatin1(CConfigDlg::REPORT_LABEL), trusted), 14,
                       94, 183, 10);
    // Has to follow both Place calls: it takes Tab focus from one button, and PlaceWidget would
    // then leave that button out of the tab order.
    DialogLayout::TabToCheckedButton({m_reject, m_report});
    m_routerList = l.Place(new QTreeWidget(trusted), 14, 114, 220, 59);
    m_routerList->setAccessibleName(QString(trustedLabel).remove(QLatin1Char('&')));
    m_add = l.Button(QStringLiteral("&Add Keldo..."), 14, 180, 69, 14, trusted);
    m_delete = l.Button(QStringLiteral("&Delete"), 89, 180, 69, 14, trusted);
    m_properties = l.Button(QStringLiteral("&Properties..."), 165, 180, 69, 14, trusted);
    QPushButton* ok = l.Button(QStringLiteral("OK"), 192, 7, 48, 14);
    ok->setDefault(true);
    QPushButton* cancel = l.Button(QStringLiteral("Cancel"), 192, 24, 48, 14);
    QPushButton* helpButton = l.Button(QStringLiteral("&Help"), 192, 48, 48, 14);

    m_routerList->setRootIsDecorated(false);
    // Several rows can be selected while the current row is not among them, hence the separate
    // selected and focused flags of a row.
    m_routerList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_routerList->setAllColumnsShowFocus(true);
    int iconSide = style()->pixelMetric(QStyle::PM_SmallIconSize);
    m_routerList->setIconSize(QSize(iconSide, iconSide));
    m_routerList->setColumnCount(COLUMNS);
    QStringList headings;
    // Same order as the cells Refill writes: name, address, serial, key.
    for (unsigned id : {IDS_COLUMN_NAME, IDS_COLUMN_ADDRESS, IDS_COLUMN_SERIAL, IDS_COLUMN_KEY}) {
        headings << ToQString(LoadString(id));
    }
    m_routerList->setHeaderLabels(headings);
    // A quarter of the client width each; the viewport is only laid out when the window shows.
    int columnWidth = (m_routerList->width() - 2 * m_routerList->frameWidth()) / COLUMNS;
    // The division drops the remainder: 403 pixels give 100 a column, and the last one stretches
    // over the other 3, as a tree view's header does by default.
    for (int column = 0; column < COLUMNS; ++column) {
        m_routerList->setColumnWidth(column, columnWidth);
    }

    m_model.OnInitDialog();
    m_siteAddress->setText(ToQString(m_model.m_strSiteAddress));
    m_port->setText(ToQString(m_model.PortText()));
    (m_model.RejectSelectedAtStart() ? m_reject : m_report)->setChecked(true);
    m_notifications->setChecked(m_model.NotificationsCheckedAtStart());
    // Pairs each settings key with the controls that edit it; a locked RejectNewClients disables
    // both radio buttons. OnOk still passes on the values of disabled controls.
    const std::pair<const char*, std::vector<QWidget*>> lockable[] = {
        {"CentralSite", {m_siteAddress}},
        {"PrxPort", {m_port}},
        {"RejectNewClients", {m_reject, m_report}},
        {"Notifications", {m_notifications}}};
    for (const auto& [key, controls] : lockable) {
        for (QWidget* control : controls) {
            if (m_model.IsLocked(key)) {
                control->setEnabled(false);
                control->setToolTip(QString::fromLatin1(SET_BY_ADMINISTRATOR));
            }
        }
    }
    Refill();

    // Two signals are needed because Ctrl with an arrow key moves the current row without changing
    // the selection. When both fire, the second call hands on only what still differs from the
    // rows.
    connect(m_routerList, &QTreeWidget::itemSelectionChanged, this, &ConfigDlgWidget::SyncFromList);
    connect(m_routerList, &QTreeWidget::currentItemChanged, this, &ConfigDlgWidget::SyncFromList);
    // The row commands change the model's rows; the list then shows them anew.
    auto rowCommand = [this](auto command) {
        // The command is captured by value because the slot outlives this constructor. Focus comes
        // last, since Refill may disable the button that was just clicked and Qt would then move
        // the focus by itself.
        return [this, command] {
            int focus = command();
            Refill();
            Focus(focus);
        };
    };
    auto properties = rowCommand([this] { return m_model.OnProperties(*this); });
    // The clicked item is not passed on; the model knows the row only by the state SyncFromList
    // gave it.
    connect(m_routerList, &QTreeWidget::itemDoubleClicked, this, properties);
    connect(m_properties, &QPushButton::clicked, this, properties);
    connect(m_add, &QPushButton::clicked, this,
            rowCommand([this] { return m_model.OnAdd(*this); }));
    connect(m_delete, &QPushButton::clicked, this,
            rowCommand([this] { return m_model.OnDelete(); }));
    connect(ok, &QPushButton::clicked, this, &ConfigDlgWidget::OnOk);
    // Bypasses the model's OnOK, so the field texts are never handed over.
    connect(cancel, &QPushButton::clicked, this, &ConfigDlgWidget::reject);
    ConnectHelp(helpButton, m_help, CConfigDlg::HELP_CONTEXT);
}

// The model calls back here through IConfigDlgHost, which it gets as *this with Add and
// Properties. The run is nested and modal over this window, and its result goes back to the model.
int ConfigDlgWidget::RunRouterDialog(CRouterDlg& dlg) {
    RouterDlgWidget router(dlg, m_help, this);
    return router.exec();
}

void ConfigDlgWidget::ShowMessage(const DialogMessage& message) {
    ShowDialogMessage(this, message);
}

// The model's rows are the working copy; the list shows them.
void ConfigDlgWidget::Refill() {
    // The list's own signals only: the view still repaints what its selection model reports.
    QSignalBlocker blockList(m_routerList);
    // Deletes the items, so no item pointer survives a refill. Without the blocker, SyncFromList
    // could run on the half-filled list and tell the model that rows had lost their selection.
    m_routerList->clear();
    QTreeWidgetItem* focused = nullptr;
    // One item is appended per row, in the model's order. Sorting the list would break the index
    // that SyncFromList uses.
    for (const RouterRow& row : m_model.Rows()) {
        // The profile's values as they are shown; the rows keep them as they are.
        auto* item = new QTreeWidgetItem(
            m_routerList, {ToQString(VisibleText(row.name)), ToQString(VisibleText(row.address)),
                           ToQString(VisibleText(row.serial)), ToQString(VisibleText(row.key))});
        item->setIcon(0, m_routerIcon);
        // Works only because the constructor above has already put the item into the list; an item
        // outside a view cannot be selected.
        item->setSelected(row.selected);
        if (row.managed) {
            // Marked as the administrator's, and never edited or deleted: the model passes it by.
            QFont font = item->font(0);
            font.setItalic(true);
            for (int column = 0; column < COLUMNS; ++column) {
                item->setFont(column, font);
                item->setToolTip(column, QString::fromLatin1(SET_BY_ADMINISTRATOR));
            }
            // Tells a screen reader what the italics show to the eye.
            item->setData(0, Qt::AccessibleDescriptionRole, QStringLiteral("managed"));
        }
        if (row.focused) {
            focused = item;
        }
    }
    if (focused != nullptr) {
        // NoUpdate moves the current row alone. By default the call would also change the
        // selection: with rows 0 and 2 selected and row 1 focused, row 1 would end up as the only
        // selected one.
        m_routerList->setCurrentItem(focused, 0, QItemSelectionModel::NoUpdate);
        m_routerList->scrollToItem(focused);
    }
    // Set here because the blocked signals keep SyncFromList from doing it.
    m_delete->setEnabled(m_model.RowButtonsEnabled());
    m_properties->setEnabled(m_model.RowButtonsEnabled());
}

// Hands the list's row changes to the model one row at a time, rows that lost their state
// first, as the list reports them.
void ConfigDlgWidget::SyncFromList() {
    QTreeWidgetItem* current = m_routerList->currentItem();
    // The first pass takes changed rows that are now neither selected nor focused, the second all
    // other changed rows. A click that moves from row 0 to row 2 thus reports row 0 as cleared
    // before row 2 as selected and focused. A row that keeps one of its two flags waits for the
    // second pass.
    for (bool losing : {true, false}) {
        for (int i = 0; i < m_routerList->topLevelItemCount(); ++i) {
            const RouterRow& row = m_model.Rows()[static_cast<size_t>(i)];
            QTreeWidgetItem* item = m_routerList->topLevelItem(i);
            bool selected = item->isSelected();
            bool focused = item == current;
            if ((selected == row.selected && focused == row.focused) ||
                (losing != (!selected && !focused))) {
                continue;
            }
            // Asked again for each row, because Focus below may have moved the focus in the
            // meantime.
            bool buttonHasFocus = m_delete->hasFocus() || m_properties->hasFocus();
            int focus = m_model.OnItemchangedRouterList(static_cast<size_t>(i), selected, focused,
                                                        buttonHasFocus);
            Focus(focus);
        }
    }
    // Follows the loops so that the focus has already left a button that is about to be disabled.
    m_delete->setEnabled(m_model.RowButtonsEnabled());
    m_properties->setEnabled(m_model.RowButtonsEnabled());
}

// Any other id, 0 included, leaves the focus where it is.
void ConfigDlgWidget::Focus(int controlId) {
    if (controlId == CConfigDlg::IDC_ROUTER_LIST) {
        m_routerList->setFocus(Qt::OtherFocusReason);
    } else if (controlId == CConfigDlg::IDC_ADD) {
        m_add->setFocus(Qt::OtherFocusReason);
    }
}

void ConfigDlgWidget::OnOk() {
    // One radio button is enough, as the other is its opposite. The port field is the only control
    // that the outcome can reach by id.
    DialogOutcome outcome = m_model.OnOK(ToBytes(m_siteAddress->text()), ToBytes(m_port->text()),
                                         m_reject->isChecked(), m_notifications->isChecked());
    ApplyOutcome(*this, outcome, {{CConfigDlg::IDC_PORT, m_port}});
}
