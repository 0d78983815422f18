/*
 * Lays out the workspace's bar as one row of widgets and turns clicks into signals, leaving the
 * loading of data and the change of module to whoever is connected. The constructor builds the row
 * once, and the later calls only adjust it: the title and assistant button follow the module, the
 * refresh button follows the loading state, and two buttons change style with the window's width.
 * Resize events choose that style. The strip's scroll position is set from two places, the first
 * show and a change of its scroll range, both through scrollStripToEnd.
 */
#include "workspace/ui/top_bar.h"

#include "foundation/formats/vl_outside_text.h"
#include "foundation/ui/vl_outside_label.h"
#include "foundation/formats/vl_text_fit.h"
#include "foundation/localisation/vl_retranslate.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_line_icons.h"
#include "workspace/module_table.h"
#include "workspace/ui/workspace_screen_titles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// A bar button labelled with the translation of `source`, kept in the language in force.
QToolButton *barButton(QWidget *parent, const QString &objectName, const QString &icon, const QString &source)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    // The callback outlives this function, so it holds the button pointer and the source text by
    // value. It keeps the untranslated source because each run looks the translation up again.
    vlRetranslate(button, [button, source] {
        const QString text = vlTr(source);
        button->setText(text);
        button->setToolTip(text);
    });
    button->setIcon(vlLineIcon(icon));
    button->setIconSize(QSize(22, 22));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setMinimumHeight(44);
    button->setAutoRaise(true);
    return button;
}
} // namespace

// With a selector the bar takes it over as a child of the company area, so the caller must not
// delete it separately. Without one, companyDescription is shown instead; when a selector is
// given, that text is not used.
WorkspaceTopBar::WorkspaceTopBar(const QString &companyDescription, const QString &user, QWidget *selector,
                                 QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"workspace-top-bar"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(6);

    _title = new QLabel(this);
    _title->setObjectName(u"workspace-title"_s);
    _title->setTextFormat(Qt::PlainText);
    QFont titleFont = _title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    _title->setFont(titleFont);
    row->addWidget(_title);

    _pos = barButton(this, u"workspace-pos"_s, u"point-of-sale"_s, vlTrNoop(u"TPV"_s));
    connect(_pos, &QToolButton::clicked, this, &WorkspaceTopBar::posRequested);
    row->addWidget(_pos);
    _ai = barButton(this, u"workspace-ai"_s, u"assistant"_s, vlTrNoop(u"IA"_s));
    connect(_ai, &QToolButton::clicked, this, &WorkspaceTopBar::aiRequested);
    row->addWidget(_ai);

    _strip = new QScrollArea(this);
    _strip->setObjectName(u"workspace-shortcut-strip"_s);
    _strip->setFrameShape(QFrame::NoFrame);
    _strip->setWidgetResizable(true);
    _strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QScroller::grabGesture(_strip->viewport(), QScroller::TouchGesture);
    // Whatever the window's width becomes, the strip stays at its end: the company in view.
    connect(_strip->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &WorkspaceTopBar::scrollStripToEnd);
    // Made without a parent, since setWidget further down hands it to the scroll area, which then
    // owns it. The content and its layout are filled before that call, so the size hint read
    // afterwards covers the buttons and the company area.
    auto *stripContent = new QWidget;
    auto *strip = new QHBoxLayout(stripContent);
    strip->setContentsMargins(0, 0, 0, 0);
    const auto &shortcuts = WorkspaceModules::topShortcuts();
    for (int i = 0; i < shortcuts.size(); ++i) {
        auto *button = barButton(stripContent, u"workspace-shortcut-"_s + QString::number(i), shortcuts[i].icon,
                                 shortcuts[i].title);
        // The signal carries the position in topShortcuts(), not a module index, so the receiver
        // must look it up in that same list. The index is captured by value because the loop
        // variable is gone when the click comes.
        connect(button, &QToolButton::clicked, this, [this, i] { Q_EMIT shortcutChosen(i); });
        strip->addWidget(button);
    }
    // Takes up the spare width when the strip is wider than its contents, which keeps the company
    // area at the right edge. When the contents are wider, it shrinks to nothing and the strip
    // scrolls.
    strip->addStretch(1);
    auto *company = new QWidget(stripContent);
    company->setObjectName(u"workspace-company-area"_s);
    auto *companyColumn = new QVBoxLayout(company);
    companyColumn->setContentsMargins(12, 0, 0, 0);
    companyColumn->setSpacing(0);
    if (selector) {
        selector->setParent(company);
        companyColumn->addWidget(selector, 0, Qt::AlignRight);
    } else {
        // Fitted in the bold it is drawn in, whatever width the strip gives it.
        auto *description = new VlOutsideLabel(company);
        description->setObjectName(u"workspace-company"_s);
        description->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        description->setMaximumWidth(260);
        QFont bold = description->font();
        bold.setBold(true);
        description->setFont(bold);
        description->setOutsideText(companyDescription);
        companyColumn->addWidget(description, 0, Qt::AlignRight);
    }
    auto *userLabel = new QLabel(company);
    userLabel->setObjectName(u"workspace-user"_s);
    userLabel->setTextFormat(Qt::PlainText);
    userLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont small = userLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    userLabel->setFont(small);
    // The server's name for the user, as one line of the company's width.
    userLabel->setText(vlOutsideLine(user, small, 260));
    userLabel->setStyleSheet(u"color: #6B7280;"_s);
    companyColumn->addWidget(userLabel, 0, Qt::AlignRight);
    strip->addWidget(company);
    _strip->setWidget(stripContent);
    // The vertical scroll bar is switched off, so a strip lower than its content would cut the
    // buttons or the user line with no way to reach them. A content height of 48 gives a minimum
    // of 52.
    _strip->setMinimumHeight(stripContent->sizeHint().height() + 4);
    row->addWidget(_strip, 1);

    _refresh = barButton(this, u"workspace-refresh"_s, u"refresh"_s, vlTrNoop(u"Atualizar"_s));
    // Overrides the style set by barButton. setWide leaves this button alone, so it shows just its
    // icon at any width and its label is seen as the tooltip.
    _refresh->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(_refresh, &QToolButton::clicked, this, &WorkspaceTopBar::refreshRequested);
    row->addWidget(_refresh);
    _logout = barButton(this, u"workspace-logout"_s, u"logout"_s, vlTrNoop(u"Sair"_s));
    connect(_logout, &QToolButton::clicked, this, &WorkspaceTopBar::logoutRequested);
    row->addWidget(_logout);
}

void WorkspaceTopBar::setCurrentModule(int index)
{
    const QString title = WorkspaceTitles::displayTitle(index);
    // The title may take a fifth of the window's width, but never less than 40 pixels: a window
    // 1000 wide gives 200, and one 150 wide gives 40 rather than 30.
    const int limit = qMax(40, (window() ? window()->width() : width()) / 5);
    _title->setMaximumWidth(limit);
    _title->setText(VlTextFit::elided(_title->fontMetrics(), title, Qt::ElideRight, limit));
    // The label may hold a shortened title, so the tooltip carries the full one.
    _title->setToolTip(title);
    // The catalogue keeps the assistant out of its section, on both of its tabs alike.
    _ai->setVisible(index != WorkspaceModules::Catalogue && index != WorkspaceModules::Categories);
}

void WorkspaceTopBar::setLoading(bool loading)
{
    _refresh->setEnabled(!loading);
}

void WorkspaceTopBar::setWide(bool wide)
{
    _wide = wide;
    const auto style = wide ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly;
    _pos->setToolButtonStyle(style);
    _ai->setToolButtonStyle(style);
}

void WorkspaceTopBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The choice rests on the whole window's width, not the bar's own. The limit itself counts as
    // wide: 980 shows the labels of the two buttons, 979 only their icons.
    const int screenWidth = window() ? window()->width() : width();
    setWide(screenWidth >= wideScreenWidth);
}

void WorkspaceTopBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again, and the flag keeps later ones from
    // moving a strip the user has scrolled. The zero timer waits for the event loop, because the
    // scroll range may not be settled during the first show.
    if (!_scrolledOnce) {
        _scrolledOnce = true;
        // The strip opens at its end so the company area is in view.
        QTimer::singleShot(0, this, &WorkspaceTopBar::scrollStripToEnd);
    }
}

void WorkspaceTopBar::scrollStripToEnd()
{
    _strip->horizontalScrollBar()->setValue(_strip->horizontalScrollBar()->maximum());
}
