#pragma once

#include "entities/pos_entity_search_result.h"
#include "foundation/service/velmora_row.h"
#include "pos/core/global_data.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <optional>

// One delivery address of a customer.
struct ClassicDeliveryAddress
{
    QString code;
    QString address;

    friend bool operator==(const ClassicDeliveryAddress &, const ClassicDeliveryAddress &) = default;
};

// The public maps service the delivery page shows and opens. Its host is a setting (https
// only); the address reaches its URLs only as an encoded query value.
struct ClassicMapsSettings
{
    QString host = QStringLiteral("www.google.com");

    static ClassicMapsSettings &current();
    static void reset();

    // The page embedded in the delivery screen: /maps?q=<address>&output=embed.
    QUrl embedUrl(const QString &address) const;
    // The search opened outside: /maps/search/?api=1&query=<address>.
    QUrl searchUrl(const QString &address) const;
    // The one-page document holding the embedded map, the address HTML-escaped in its source.
    QString mapHtml(const QString &address) const;
};

// The first child (in document order) whose name is one of names, ignoring case: its trimmed
// text, which may be empty; empty when none matches.
QString _first(const VelmoraRow &row, const QStringList &names);
// At most 15 addresses of a ReadAddress reply, in reply order; never fails.
QList<ClassicDeliveryAddress> parseDeliveryAddresses(const QString &reply);

// The state of the delivery page: the customer's addresses, the address field and the located
// address the map shows. Typing locates after a pause; the buttons locate at once.
class ClassicDeliveryController : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxAddresses = 15;

    ClassicDeliveryController(GlobalData data, std::optional<PosEntitySearchResult> customer,
                              QObject *parent = nullptr);

    // Reads the customer's addresses; nothing without a customer or while a read runs.
    QCoro::Task<> _load();
    // The field's text, trimmed, becomes the located address at once.
    void _locate();
    // The field changed: locate after the debounce, unless it changes again first.
    void _addressChanged(const QString &text);
    // Picks an address of the list: into the field and onto the map at once.
    void pick(int index);
    // Empties the field and the map.
    void clear();
    // Opens the address in the maps service outside; false (and a snack bar text) when nothing opened.
    QCoro::Task<> _openMaps(QString address);

    QString _entityText() const;
    const QList<ClassicDeliveryAddress> &addresses() const { return _addresses; }
    bool loading() const { return _loading; }
    const QString &message() const { return _message; }
    const QString &mapAddress() const { return _mapAddress; }
    bool locatePending() const { return _locateTimer.isActive(); }
    const std::optional<PosEntitySearchResult> &customer() const { return _customer; }

Q_SIGNALS:
    void changed();
    // The field's text was set from here (a pick or a clear), not typed.
    void addressTextSet(const QString &text);
    void mapAddressChanged(const QString &address);
    void snackBar(const QString &text);

private:
    void setMapAddress(const QString &address);

    GlobalData _data;
    std::optional<PosEntitySearchResult> _customer;
    QString _addressText;
    QList<ClassicDeliveryAddress> _addresses;
    bool _loading = false;
    QString _message;
    QString _mapAddress;
    QTimer _locateTimer;
};
