/*
 * Builds the side menu of the workspace and turns taps into signals. The module entries come from
 * the sections of WorkspaceModules and sit in a scrolling area, with the fixed entries below it.
 * Labels are set through vlRetranslate callbacks, so they can be written again in another
 * language. The selection mark and the state of the password entry are not decided here: the owner
 * sets them through setCurrentModule and setPasswordChangeAllowed.
 */
#include "workspace/ui/drawer.h"

#include "foundation/localisation/vl_retranslate.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_line_icons.h"
#include "workspace/module_table.h"
#include "workspace/ui/workspace_screen_titles.h"

#include <QLabel>
#include <QScrollArea>
#include <QScroller>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(u"color: #E5E7EB;"_s);
    return line;
}
} // namespace

WorkspaceDrawer::WorkspaceDrawer(QWidget *parent) : QFrame(parent)
{
    setObjectName(u"workspace-drawer"_s);
    setFixedWidth(drawerWidth);
    setAutoFillBackground(true);
    // The name selector keeps background and border on the drawer itself, while the QToolButton
    // rules reach each entry inside it.
    setStyleSheet(u"#workspace-drawer { background: #FFFFFF; border-right: 1px solid #E5E7EB; }"
                  u"QToolButton { border: none; border-radius: 8px; padding: 8px 10px; text-align: left; }"
                  u"QToolButton:checked { background: #E8EEF6; color: #1F4E79; font-weight: bold; }"
                  u"QToolButton:disabled { color: #9CA3AF; }"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 16, 12, 12);

    auto *title = new QLabel(u"Velmora Desk"_s, this);
    title->setObjectName(u"drawer-title"_s);
    title->setWordWrap(true);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title->setFont(titleFont);
    layout->addWidget(title);
    layout->addWidget(divider(this));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScroller::grabGesture(scroll->viewport(), QScroller::TouchGesture);
    // Created without a parent; setWidget below hands it to the scroll area, which then owns it.
    auto *menu = new QWidget;
    auto *menuLayout = new QVBoxLayout(menu);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    menuLayout->setSpacing(2);
    for (const WorkspaceMenuSection &section : WorkspaceModules::_menuSections()) {
        auto *heading = new QLabel(menu);
        vlRetranslate(heading, [heading, title = section.title] { heading->setText(vlTr(title)); });
        // The untranslated title is used, so the object name stays the same in every language.
        heading->setObjectName(u"drawer-section-"_s + section.title);
        QFont small = heading->font();
        small.setPointSizeF(small.pointSizeF() * 0.8);
        small.setBold(true);
        heading->setFont(small);
        heading->setStyleSheet(u"color: #6B7280; padding: 10px 4px 2px 4px;"_s);
        menuLayout->addWidget(heading);
        for (int index : section.modules) {
            // The empty source tells entry to set no label, because the title is looked up by
            // module index in the callback that follows.
            auto *button = entry(u"drawer-module-"_s + QString::number(index), WorkspaceModules::at(index).icon, {});
            vlRetranslate(button, [button, index] { button->setText(WorkspaceTitles::drawerTitle(index)); });
            button->setParent(menu);
            button->setCheckable(true);
            menuLayout->addWidget(button);
            _entries.insert(index, button);
            connect(button, &QToolButton::clicked, this, [this, index, button] {
                // A checkable button has already toggled itself when clicked arrives. Undoing that
                // before the signal lets a slot that calls setCurrentModule have the last word on
                // the mark.
                button->setChecked(false); // the selection mark follows the state, not the tap
                Q_EMIT moduleChosen(index);
            });
        }
    }
    menuLayout->addStretch(1);
    scroll->setWidget(menu);
    // The stretch gives the menu all spare height, which keeps the entries below it at the bottom
    // edge.
    layout->addWidget(scroll, 1);
    layout->addWidget(divider(this));

    auto *help = entry(u"menu-help"_s, u"help"_s, vlTrNoop(u"Ajuda"_s));
    layout->addWidget(help);
    connect(help, &QToolButton::clicked, this, &WorkspaceDrawer::helpRequested);
    _password = entry(u"menu-password-change"_s, u"key"_s, {});
    // This label depends on whether the entry is enabled, so it has its own callback. The member
    // must be assigned first, since showPasswordEntry reads it.
    vlRetranslate(_password, [this] { showPasswordEntry(); });
    layout->addWidget(_password);
    connect(_password, &QToolButton::clicked, this, &WorkspaceDrawer::passwordChangeRequested);
    auto *configuration = entry(u"menu-configuration"_s, u"settings"_s, vlTrNoop(u"Configuração"_s));
    layout->addWidget(configuration);
    connect(configuration, &QToolButton::clicked, this, &WorkspaceDrawer::configurationRequested);
    auto *logout = entry(u"menu-logout"_s, u"logout"_s, vlTrNoop(u"Sair"_s));
    layout->addWidget(logout);
    connect(logout, &QToolButton::clicked, this, &WorkspaceDrawer::logoutRequested);
}

// The button starts as a child of the drawer; callers place it in a layout, and module entries are
// moved to the menu widget.
QToolButton *WorkspaceDrawer::entry(const QString &objectName, const QString &icon, const QString &source)
{
    auto *button = new QToolButton(this);
    button->setObjectName(objectName);
    if (!source.isEmpty())
        vlRetranslate(button, [button, source] { button->setText(vlTr(source)); });
    button->setIcon(vlLineIcon(icon));
    button->setIconSize(QSize(22, 22));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(44);
    return button;
}

void WorkspaceDrawer::setCurrentModule(int index)
{
    // A module reached from within another one marks the entry of its root. When the root has no
    // entry in the menu, no entry stays marked.
    const int root = WorkspaceModules::_navigationRoot(index);
    for (auto it = _entries.cbegin(); it != _entries.cend(); ++it)
        it.value()->setChecked(it.key() == root);
}

void WorkspaceDrawer::setPasswordChangeAllowed(bool allowed)
{
    // Must come before the text is refreshed, because showPasswordEntry chooses the label from the
    // enabled state.
    _password->setEnabled(allowed);
    showPasswordEntry();
}

void WorkspaceDrawer::showPasswordEntry()
{
    // A user who may not change the password is on a test account.
    _password->setText(_password->isEnabled() ? vlTr(u"Alterar senha"_s)
                                              : vlTr(u"Alterar senha"_s) + u"\n"_s + vlTr(u"Teste"_s));
}
