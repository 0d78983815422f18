/*
 * Shows either a web map of an address or a centred message in its place. setAddress drives it: it
 * drops the old view, then asks entityMap for a new one or falls back to showMessage.
 * _messageSource keeps the untranslated message and is empty while a map shows, which
 * retranslation and setParty rely on.
 */
#include "entities/ui/entity_google_map.h"

#include "entities/ui/entity_google_map_native.h"
#include "foundation/localisation/vl_retranslate.h"
#include "foundation/localisation/vl_translations.h"
#include "platform/web_view.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

EntityGoogleMap::EntityGoogleMap(const QString &address, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"entity-google-map"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#entity-google-map { background: white; }"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _message = new QLabel(this);
    _message->setObjectName(u"entity-map-message"_s);
    _message->setTextFormat(Qt::PlainText);
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _message->setStyleSheet(u"color: #4B5563; background: white;"_s);
    layout->addWidget(_message);
    vlRetranslate(this, [this] {
        if (!_messageSource.isEmpty())
            _message->setText(vlTr(_messageSource));
    });
    // Comes last because it needs the layout and _message.
    setAddress(address);
}

QString EntityGoogleMap::messageText() const
{
    // isHidden looks at the label's own state, so this also works before the window is shown.
    return _message->isHidden() ? QString() : _message->text();
}

void EntityGoogleMap::showMessage(const QString &sourceText)
{
    _messageSource = sourceText;
    _message->setText(vlTr(sourceText));
    _message->show();
}

void EntityGoogleMap::setParty(VlParty party)
{
    const QString asked = vlPartySource(VlPartyMessage::AddressForMap, _party);
    _party = party;
    // Only the request for an address is reworded; a map or the unavailable message stays.
    if (_messageSource == asked)
        showMessage(vlPartySource(VlPartyMessage::AddressForMap, party));
}

void EntityGoogleMap::setAddress(const QString &address)
{
    const QString trimmed = address.trimmed();
    // _built lets the first call through even when the address is blank. Afterwards the same
    // address is not tried again, not even after a failure.
    if (_built && trimmed == _address)
        return;
    _built = true;
    _address = trimmed;
    // A different address gets a new page instead of reusing the old one.
    if (_view) {
        QWidget *old = _view->widget();
        _view = nullptr;
        if (old) {
            old->hide();
            old->deleteLater();
        }
    }
    if (_address.isEmpty()) {
        showMessage(vlPartySource(VlPartyMessage::AddressForMap, _party));
        return;
    }
    try {
        WebView *view = entityMap(_address, this);
        _view = view;
        _message->hide();
        _messageSource.clear();
        layout()->addWidget(view->widget());
        view->widget()->show();
    } catch (...) {
        showMessage(u"O mapa não está disponível neste dispositivo."_s);
    }
}
