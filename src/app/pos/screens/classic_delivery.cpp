/*
 * Builds the web addresses and the HTML of the delivery map, turns the customer's address reply
 * into a list, and runs the delivery page's state. A read fills the list, and pick() copies an
 * entry into the address text. Typed text reaches the map through a debounce timer, while a pick
 * or a clear goes straight to _locate(). Both paths end in setMapAddress(), which signals a
 * change. Coroutines hold a QPointer to the controller and test it after each wait, because the
 * page may be gone by then.
 */
#include "classic_delivery.h"

#include "entities/pos_vl_entity_service.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "platform/platform_registry.h"
#include "platform/url_opener.h"
#include "pos/core/pos_service.h"

#include <QPointer>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

// One instance, created on first use, is shared by reference, so a changed host applies to every
// URL built afterwards until reset() assigns the defaults again.
ClassicMapsSettings &ClassicMapsSettings::current()
{
    static ClassicMapsSettings settings;
    return settings;
}

void ClassicMapsSettings::reset()
{
    current() = ClassicMapsSettings{};
}

namespace {
QUrl mapsUrl(const QString &host, const QString &path, const QList<QPair<QString, QString>> &items)
{
    QUrl url;
    url.setScheme(u"https"_s);
    url.setHost(host);
    url.setPath(path);
    QUrlQuery query;
    // Every character that could end the value ("&", "#", "+", "=") is encoded; the address stays one value.
    for (const auto &[name, value] : items)
        query.addQueryItem(name, QString::fromUtf8(QUrl::toPercentEncoding(value)));
    // The values are already percent-encoded, and strict mode keeps those escapes as they stand:
    // "A & B" goes out as A%20%26%20B and cannot start a second parameter.
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}
} // namespace

QUrl ClassicMapsSettings::embedUrl(const QString &address) const
{
    return mapsUrl(host, u"/maps"_s, {{u"q"_s, address}, {u"output"_s, u"embed"_s}});
}

QUrl ClassicMapsSettings::searchUrl(const QString &address) const
{
    return mapsUrl(host, u"/maps/search/"_s, {{u"api"_s, u"1"_s}, {u"query"_s, address}});
}

QString ClassicMapsSettings::mapHtml(const QString &address) const
{
    // The "&" between the two query items must become "&amp;" to be valid inside the src
    // attribute.
    const QString source = embedUrl(address).toString(QUrl::FullyEncoded).toHtmlEscaped();
    return u"<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
           u"<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"></head>"
           u"<body style=\"margin:0\"><iframe title=\"Morada de entrega\" "
           u"style=\"border:0;width:100%;height:100vh\" src=\""_s +
           source + u"\"></iframe></body></html>"_s;
}

QString _first(const VelmoraRow &row, const QStringList &names)
{
    // The row's order decides, not the order of names: a row with Morada before Address yields
    // Morada, even when its text is blank.
    for (const auto &[name, value] : row) {
        if (names.contains(name, Qt::CaseInsensitive))
            return value.trimmed();
    }
    return {};
}

QList<ClassicDeliveryAddress> parseDeliveryAddresses(const QString &reply)
{
    static const QStringList codeNames{u"Codigo_Morada"_s, u"AddressCode"_s, u"Codigo"_s};
    static const QStringList addressNames{u"Address"_s, u"Morada"_s, u"Descricao"_s, u"Morada1"_s};
    QList<ClassicDeliveryAddress> out;
    try {
        for (const VelmoraRow &row : PosVlEntityService::entitySearchRows(reply)) {
            const QString address = _first(row, addressNames);
            // A row without an address is skipped and does not count towards the limit; a row
            // without a code is kept with an empty one.
            if (address.isEmpty())
                continue;
            out.append({_first(row, codeNames), address});
            if (out.size() == ClassicDeliveryController::maxAddresses)
                break;
        }
    } catch (...) {
        // A failure part-way also drops the addresses already collected.
        return {};
    }
    return out;
}

ClassicDeliveryController::ClassicDeliveryController(GlobalData data, std::optional<PosEntitySearchResult> customer,
                                                     QObject *parent)
    : QObject(parent), _data(std::move(data)), _customer(std::move(customer))
{
    _locateTimer.setSingleShot(true);
    connect(&_locateTimer, &QTimer::timeout, this, &ClassicDeliveryController::_locate);
}

// Name and tax id are joined, as in "Ana · 123"; a blank one is left out, and the customer's code
// stands in when both are blank.
QString ClassicDeliveryController::_entityText() const
{
    if (!_customer)
        return {};
    QStringList parts;
    for (const QString &part : {_customer->name.trimmed(), _customer->taxId.trimmed()}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.isEmpty() ? _customer->code : parts.join(u" · "_s);
}

QCoro::Task<> ClassicDeliveryController::_load()
{
    if (_loading || !_customer)
        co_return;
    _loading = true;
    _message.clear();
    Q_EMIT changed();
    QPointer<ClassicDeliveryController> self(this);
    QList<ClassicDeliveryAddress> found;
    QString message;
    try {
        auto reading = PosService::readEntityAddresses(_data, _customer->code);
        const std::optional<QString> reply = co_await std::move(reading);
        // No member may be touched once the controller is gone, so this test comes before the
        // reply is used.
        if (!self)
            co_return;
        if (reply)
            found = parseDeliveryAddresses(*reply);
        if (found.isEmpty())
            message = vlTr(u"Sem moradas para este cliente."_s);
    } catch (...) {
        message = VelmoraErrorText::forDisplay(std::current_exception());
    }
    if (!self)
        co_return;
    // This also runs after a failed read: found is then empty, so the old list gives way to the
    // error message.
    _addresses = std::move(found);
    _message = message;
    _loading = false;
    Q_EMIT changed();
}

void ClassicDeliveryController::setMapAddress(const QString &address)
{
    if (address == _mapAddress)
        return;
    _mapAddress = address;
    Q_EMIT mapAddressChanged(_mapAddress);
}

void ClassicDeliveryController::_locate()
{
    // A direct call cancels the pending timeout, so locatePending() turns false at once.
    _locateTimer.stop();
    setMapAddress(_addressText.trimmed());
}

void ClassicDeliveryController::_addressChanged(const QString &text)
{
    _addressText = text;
    // Starting a running timer restarts it, so only the last change within the pause is located.
    _locateTimer.start(VlTimings::current().deliveryMapDebounce);
}

void ClassicDeliveryController::pick(int index)
{
    if (index < 0 || index >= _addresses.size())
        return;
    _addressText = _addresses.at(index).address;
    Q_EMIT addressTextSet(_addressText);
    // Locating comes after the signal: if a listener answers it with _addressChanged(), the timer
    // that starts is stopped again here.
    _locate();
}

void ClassicDeliveryController::clear()
{
    _addressText.clear();
    Q_EMIT addressTextSet(_addressText);
    _locate();
}

QCoro::Task<> ClassicDeliveryController::_openMaps(QString address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        co_return;
    QPointer<ClassicDeliveryController> self(this);
    bool opened = false;
    if (UrlOpener *opener = PlatformRegistry::urlOpener()) {
        try {
            auto opening = opener->open(ClassicMapsSettings::current().searchUrl(trimmed));
            opened = co_await std::move(opening);
        } catch (...) {
            opened = false;
        }
    }
    // A missing opener, an exception and a refused open all end in the same message; a blank
    // address returned earlier without one.
    if (!opened && self)
        Q_EMIT snackBar(PosText::of().ui(u"mapsOpenFailed"_s));
}
