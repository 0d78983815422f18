/*
 * Makes up an article's whole stock history with a seeded generator and then answers each request
 * from it. stockMovements rebuilds the history every time through historyOf, which walks the
 * calendar once, carrying a running stock and purchase price and recording both by date beside the
 * movement rows. The month-end and count lists look those dates up with valueOn, while the other
 * kinds filter the rows themselves. The rolls in historyOf come from one sequence, so adding,
 * removing or moving one changes what is generated after it.
 */
#include "fake_stock_movements.h"

#include <QMap>

using namespace Qt::StringLiterals;

namespace FakeListData {

namespace {

// A small generator seeded by the reference, so an article's movements never change.
class Dice
{
public:
    explicit Dice(const QString &seed)
    {
        for (QChar c : seed)
            _state = (_state ^ c.unicode()) * 1099511628211ULL;
    }
    // Returns a number from 0 to sides - 1, so sides must be above zero. Each call advances the
    // state.
    int roll(int sides)
    {
        _state = _state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift keeps the upper 31 bits, which fit an int. The low bits of a generator that
        // wraps at a power of two repeat in short cycles and would give poor rolls.
        return int((_state >> 33) % quint64(sides));
    }

private:
    quint64 _state = 14695981039346656037ULL;
};

struct Party
{
    QString code;
    QString name;
};

const QList<Party> &customers()
{
    static const QList<Party> list{{u"C0300"_s, u"Padaria Lusitana, Lda"_s},
                                   {u"4"_s, u"Café Central"_s},
                                   {u"C0298"_s, u"Mercearia Avenida"_s},
                                   {u"C0297"_s, u"Restaurante O Forno"_s},
                                   {u"C0001"_s, u"Consumidor final"_s}};
    return list;
}

const QList<Party> &suppliers()
{
    static const QList<Party> list{{u"F0012"_s, u"Distribuidora Norte, SA"_s},
                                   {u"F0007"_s, u"Torrefação Atlântica, Lda"_s}};
    return list;
}

QString quantity(int units)
{
    return QString::number(units) + u".000"_s;
}

// Whole cents keep floating-point rounding out: 1250 splits into "12" and "50" and gains two
// zeros, giving "12.5000". The padding turns 5 cents into "05".
QString price(int cents)
{
    return u"%1.%2"_s.arg(cents / 100).arg(cents % 100, 2, 10, QChar(u'0')) + u"00"_s;
}

// Takes a comma or a point as the decimal mark: "12,5" splits into 12 and "5", padded to "50", so
// 1250 cents. Decimals past the second are cut, not rounded. Text that is empty, unreadable or
// zero falls back to 150 cents.
int saleCents(const Row &article)
{
    const QString text = field(article, u"Preco_Venda"_s).trimmed().replace(u',', u'.');
    const qsizetype point = text.indexOf(u'.');
    const int whole = (point < 0 ? text : text.left(point)).toInt();
    const int cents = point < 0 ? 0 : text.mid(point + 1).leftJustified(2, u'0').left(2).toInt();
    const int value = whole * 100 + cents;
    return value > 0 ? value : 150;
}

// The date and the two flags stand beside the finished row so that stockMovements can filter
// without parsing the row's text.
struct Movement
{
    QDate date;
    Row row;
    bool open = false;
    bool internal = false; // transfers and adjustments, listed only with "todos"
};

// Every movement of the article from 2024 to 2027, with the stock after each day.
struct History
{
    QList<Movement> movements;
    QMap<QDate, int> stock;        // stock at the end of each day with a movement
    QMap<QDate, int> lastPurchase; // purchase price in cents from that day on
};

History historyOf(const Row &article)
{
    const QString reference = field(article, u"Referencia"_s);
    const QString description = field(article, u"Descricao"_s);
    Dice dice(reference);
    History history;
    const int sale = saleCents(article);
    // Integer division cuts the fraction: a sale price of 150 cents gives 82.
    int purchase = sale * 55 / 100;
    int stock = 120;
    int number = 100;
    // Gives lastPurchase a price from the first day on, before any purchase has been rolled.
    history.lastPurchase.insert(QDate(2024, 1, 1), purchase);
    // Steps of two to five days mean that two movements never share a date, so no entry in the
    // maps by day is overwritten.
    for (QDate day(2024, 1, 2); day.year() <= 2027; day = day.addDays(2 + dice.roll(4))) {
        const int pick = dice.roll(10);
        const QString time = u"T%1:%2:%3"_s.arg(8 + dice.roll(11), 2, 10, QChar(u'0'))
                                 .arg(dice.roll(60), 2, 10, QChar(u'0'))
                                 .arg(dice.roll(60), 2, 10, QChar(u'0'));
        Movement movement;
        movement.date = day;
        movement.open = dice.roll(7) == 0;
        QString type;
        const Party *party = nullptr;
        int in = 0;
        int out = 0;
        int cents = sale;
        // A stock below 20 forces a purchase whatever was rolled. As a sale takes at most 12
        // units, the running stock never falls under 8.
        if (pick < 2 || stock < 20) {
            type = dice.roll(2) ? u"FC"_s : u"GR"_s;
            party = &suppliers().at(dice.roll(suppliers().size()));
            in = 24 * (1 + dice.roll(2));
            // Each purchase costs 50 to 59 percent of the sale price, and that cost also prices
            // later transfers and adjustments until the next purchase.
            purchase = sale * (50 + dice.roll(10)) / 100;
            cents = purchase;
            history.lastPurchase.insert(day, purchase);
        } else if (pick == 2) {
            type = u"TR"_s;
            movement.internal = true;
            out = 6;
            in = 6;
            cents = purchase;
        } else if (pick == 3 && dice.roll(3) == 0) {
            type = u"AI"_s;
            movement.internal = true;
            (dice.roll(2) ? in : out) = 1 + dice.roll(2);
            cents = purchase;
        } else {
            // A pick of 3 also lands here unless its second roll was 0, which keeps adjustments to
            // about one movement in thirty.
            static const QStringList sales{u"FT"_s, u"FR"_s, u"FS"_s, u"GT"_s};
            type = sales.at(dice.roll(sales.size()));
            party = &customers().at(dice.roll(customers().size()));
            out = 1 + dice.roll(12);
        }
        stock += in - out;
        history.stock.insert(day, stock);
        const bool bySale = type == u"FS"_s;
        // Box quantities count whole dozens: 24 units in make 2, a sale of 7 makes 0. A transfer
        // fills both sides and still gets Tipo "E", because only the incoming units are tested.
        movement.row = {{u"Empresa"_s, u"DEMO1"_s},
                        {u"Documento"_s, u"%1 A/%2"_s.arg(type).arg(++number)},
                        {u"Entidade"_s, party ? party->code : QString()},
                        {u"Nome"_s, party ? party->name : u"Armazém"_s},
                        {u"Descricao"_s, description},
                        {u"Armazem"_s, type == u"TR"_s ? u"A1 > A2"_s : u"A1"_s},
                        {u"Data_Documento"_s, day.toString(u"yyyy-MM-dd"_s) + u"T00:00:00"_s},
                        {u"Data_Movimento"_s, day.toString(u"yyyy-MM-dd"_s) + time},
                        {u"Entrada"_s, quantity(in)},
                        {u"Saida"_s, quantity(out)},
                        {u"Entrada_Caixa"_s, quantity(in / 12)},
                        {u"Saida_Caixa"_s, quantity(out / 12)},
                        {u"Entrada_Barras"_s, quantity(0)},
                        {u"Saida_Barras"_s, quantity(bySale ? out : 0)},
                        {u"Tipo_Documento"_s, type},
                        {u"Preco_Linha"_s, price(cents)},
                        {u"Serie"_s, u"A"_s},
                        {u"Lote"_s, u"L%1"_s.arg(day.toString(u"yyMM"_s))},
                        {u"Estado"_s, movement.open ? u"A"_s : u"F"_s},
                        {u"Tipo"_s, in > 0 ? u"E"_s : u"S"_s},
                        {u"Numero_Linha_Documento"_s, QString::number(1 + dice.roll(4))}};
        history.movements.append(movement);
    }
    return history;
}

// Finds the value in force on a day. upperBound gives the first entry after the day, so the one
// before it is the latest on or before it: with entries on the 2nd and the 5th, the 4th reads the
// 2nd's. The fallback serves days before the first entry.
template <typename T> T valueOn(const QMap<QDate, T> &byDay, const QDate &day, T fallback)
{
    auto it = byDay.upperBound(day);
    if (it == byDay.cbegin())
        return fallback;
    return *std::prev(it);
}

} // namespace

QList<Row> stockMovements(const Row &article, const QString &kind, const QDate &from, const QDate &to)
{
    const History history = historyOf(article);
    const QString reference = field(article, u"Referencia"_s);
    QList<Row> rows;
    if (kind == u"final_mes"_s) {
        for (QDate month(2024, 1, 1); month.year() <= 2027; month = month.addMonths(1)) {
            const QDate last(month.year(), month.month(), month.daysInMonth());
            if (last < from || last > to)
                continue;
            rows.append({{u"Empresa"_s, u"DEMO1"_s},
                         {u"Ano"_s, QString::number(last.year())},
                         {u"Mes"_s, QString::number(last.month())},
                         {u"Dia"_s, QString::number(last.day())},
                         {u"Referencia"_s, reference},
                         {u"Existencias"_s, quantity(valueOn(history.stock, last, 120))},
                         {u"Preco_Ultima_Compra"_s, price(valueOn(history.lastPurchase, last, 0))},
                         {u"Activo"_s, u"1"_s},
                         {u"Servico"_s, u"0"_s},
                         {u"Data"_s, last.toString(u"yyyy-MM-dd"_s) + u"T23:59:59"_s},
                         {u"Processo"_s, u"FM"_s + last.toString(u"yyMM"_s)},
                         {u"Estado"_s, u"F"_s},
                         {u"Tipo"_s, u"M"_s}});
        }
        return rows;
    }
    if (kind == u"dravik"_s) {
        // The suffix gives the counts their own sequence, apart from the one that made the
        // movements.
        Dice dice(reference + u"#count"_s);
        const QDate today = QDate::currentDate();
        for (QDate month(2024, 1, 1); month.year() <= 2027; month = month.addMonths(1)) {
            // Adding 13 to 17 days to the first puts the count between the 14th and the 18th.
            const QDate day = month.addDays(13 + dice.roll(5));
            // Ranges from -2 to 1, so a count may fall short of, match or exceed the recorded
            // stock.
            const int difference = dice.roll(4) - 2;
            if (day < from || day > to)
                continue;
            // The stock looked up already includes a movement made on the day of the count.
            const int counted = std::max(0, valueOn(history.stock, day, 120) + difference);
            rows.append({{u"Referencia"_s, reference},
                         {u"Unidade"_s, u"UN"_s},
                         {u"Quantidade"_s, quantity(counted)},
                         {u"Data"_s, day.toString(u"yyyy-MM-dd"_s) + u"T18:30:00"_s},
                         {u"Utilizador"_s, dice.roll(2) ? u"demo"_s : u"ana.lopes"_s},
                         {u"Diferenca"_s, quantity(difference)},
                         {u"Processado"_s, day < today.addDays(-7) ? u"1"_s : u"0"_s},
                         {u"Eliminado"_s, u"0"_s},
                         {u"Estado"_s, u"F"_s}});
        }
        return rows;
    }
    for (const Movement &movement : history.movements) {
        if (movement.date < from || movement.date > to)
            continue;
        // This test comes first, so "aberto" leaves out transfers and adjustments even when they
        // are marked open.
        if (movement.internal && kind != u"todos"_s)
            continue;
        if (kind == u"aberto"_s && !movement.open)
            continue;
        rows.append(movement.row);
    }
    return rows;
}

} // namespace FakeListData
