/*
 * Builds the parts of a list's filter area: a framed card, a translated button, a placeholder
 * card, and the panel that joins a search block to a reload button. That panel keeps no list state
 * of its own. It reads the loader again whenever the loader reports a change or the texts are
 * translated, and a click goes straight to the loader.
 */
#include "workspace/ui/vl_filter_panel.h"

#include "foundation/localisation/vl_retranslate.h"
#include "foundation/localisation/vl_translations.h"
#include "workspace/ui/vl_search_block.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_list_modules.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

VlPaper::VlPaper(QWidget *child, QWidget *parent) : QFrame(parent)
{
    setObjectName(u"vl-paper"_s);
    // The selector carries the object name set above, which keeps the border and background off
    // the child widgets; the two names must stay equal.
    setStyleSheet(u"QFrame#vl-paper { background: white; border: 1px solid #cfe0f5; border-radius: 14px; }"_s);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 30));
    setGraphicsEffect(shadow);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    if (child)
        layout->addWidget(child);
}

QPushButton *vlButton(const QString &label, bool hasAction, bool secondary, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    vlRetranslate(button, [button, label] { button->setText(vlTr(label)); });
    button->setFixedHeight(36);
    // The flag only enables the button; the caller connects the click itself.
    button->setEnabled(hasAction);
    button->setFlat(secondary);
    button->setProperty("secondary", secondary);
    return button;
}

VlModulePending::VlModulePending(int moduleIndex, QWidget *parent) : QFrame(parent)
{
    setObjectName(u"module-pending"_s);
    setStyleSheet(u"QFrame#module-pending { background: white; border-radius: 14px; }"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    auto *title = new QLabel;
    // The title is looked up inside the callback, so each run uses the language then in force.
    vlRetranslate(title, [title, moduleIndex] { title->setText(vlTr(vlListModuleInfo(moduleIndex).title)); });
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setWeight(QFont::ExtraBold);
    title->setFont(big);
    layout->addWidget(title);
    auto *text = new QLabel;
    vlRetranslate(text, [text] {
        text->setText(vlTr(
            u"Opção criada no menu Velmora. O ecrã e a ligação Soap_Vl entram na próxima passagem deste módulo."_s));
    });
    text->setWordWrap(true);
    text->setStyleSheet(u"color: #546e7a;"_s);
    layout->addWidget(text);
}

VlPlainFilterPanel::VlPlainFilterPanel(VlListLoader *loader, QWidget *parent) : QWidget(parent), _loader(loader)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    _search = new VlSearchBlock(loader);
    layout->addWidget(_search, 1);
    _button = vlButton(vlTrNoop(u"Pesquisar"_s), true);
    _button->setObjectName(u"entity-search-refresh"_s);
    connect(_button, &QPushButton::clicked, this, [this] { _loader->load(false, true); });
    layout->addWidget(_button, 0, Qt::AlignBottom);
    connect(loader, &VlListLoader::changed, this, &VlPlainFilterPanel::refresh);
    // Registered last because refresh() dereferences both _search and _button, which are null
    // until created above.
    vlRetranslate(this, [this] { refresh(); });
}

void VlPlainFilterPanel::refresh()
{
    // A hidden button takes no room in the row, so the search block then fills it. While the
    // loader is loading the button is disabled, so a click cannot start a second load.
    _button->setVisible(_loader->module() == VlModule::Customers);
    _button->setEnabled(!_loader->loading());
    _search->refresh();
}
