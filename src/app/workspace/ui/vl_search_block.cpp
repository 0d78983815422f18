/*
 * Keeps a search field and the loader's search text in step in both directions. Typing stores the
 * text in the loader and starts its delayed load, while the clear action stores an empty text and
 * loads at once. The other way round, the loader's change signal runs refresh(), which writes the
 * label, the hint and, if it differs, the field. Code that writes to the field blocks its signals,
 * so such a write starts no load.
 */
#include "workspace/ui/vl_search_block.h"

#include "foundation/formats/vl_lookup_value.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_retranslate.h"
#include "foundation/localisation/vl_translations.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_list_modules.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

VlSearchBlock::VlSearchBlock(VlListLoader *loader, std::optional<QString> label, QWidget *parent)
    : QWidget(parent), _loader(loader), _fixedLabel(std::move(label))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    _label = new QLabel;
    _label->setObjectName(u"search-label"_s);
    layout->addWidget(_label);

    _field = new QLineEdit;
    _field->setObjectName(u"workspace-search"_s);
    _field->setMaxLength(150); // the service's limit on a query text
    _field->setMinimumHeight(_fixedLabel ? 36 : 44);
    _field->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::LeadingPosition);
    auto *clear = _field->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton), QLineEdit::TrailingPosition);
    clear->setObjectName(u"search-clear"_s);
    vlRetranslate(this, [clear] { clear->setToolTip(vlTr(u"Limpar pesquisa"_s)); });
    connect(clear, &QAction::triggered, this, [this] {
        // A load still waiting from earlier typing would otherwise follow the immediate one below.
        _loader->cancelDebounce();
        // Unblocked, clear() would emit textChanged, and the handler below would start a delayed
        // load on top of this one.
        const QSignalBlocker block(_field);
        _field->clear();
        _loader->setSearchText({});
        _loader->load();
    });
    connect(_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        _loader->setSearchText(text);
        _loader->_delayedLoad();
    });
    layout->addWidget(_field);

    _hint = new QLabel;
    _hint->setObjectName(u"search-hint"_s);
    _hint->setTextFormat(Qt::PlainText);
    _hint->setWordWrap(true);
    QFont small = _hint->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    _hint->setFont(small);
    layout->addWidget(_hint);

    connect(_loader, &VlListLoader::changed, this, &VlSearchBlock::refresh);
    vlRetranslate(this, [this] { refresh(); });
}

void VlSearchBlock::refresh()
{
    if (_fixedLabel) {
        _label->setText(vlTr(*_fixedLabel));
    } else {
        const QString noun = VlFormHelpers::_uiNoun(vlListModuleInfo(_loader->module()).title);
        _label->setText(vlTr(u"Pesquisar {p0}"_s, {std::nullopt, {{u"p0"_s, noun}}}));
    }
    _label->setVisible(!_label->text().isEmpty());
    const bool serverHint = !_fixedLabel && _loader->module() == VlModule::Customers && _loader->customerServerSearch();
    _hint->setText(serverHint
                       ? VelmoraErrorText::localize(u"Existem mais de 50 entidades. A pesquisa é feita no servidor."_s,
                                                    u"ENTITY_SEARCH_SERVER"_s)
                       : QString());
    _hint->setVisible(serverHint);
    // While the user types, both texts are already equal and the field is left alone; setText()
    // would move the cursor to the end and drop the undo history.
    if (_field->text() != _loader->searchText()) {
        const QSignalBlocker block(_field);
        _field->setText(_loader->searchText());
    }
}
