/*
 * Keeps the list of saved quotes with its filter, sorting and page, and runs the actions on a
 * quote. Loaded rows stay in rows; rebuild derives the shown list from them, and the page
 * functions cut slices out of it. Actions run one at a time through run, which shares the busy
 * flag and the error with load. Both signal changed at their start and end, and look again after
 * each wait whether the object still exists.
 */
#include "quotes/quote_history_dialog_state.h"

#include "documents/debt_selection.h"
#include "foundation/formats/vl_number_format.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/service/velmora_exception.h"

#include <QRegularExpression>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const auto noValue = u"—"_s;

// A plain number of the server (optional sign, digits, a decimal point); exact.
std::optional<mpq_class> numberOf(const QString &text)
{
    static const QRegularExpression plain(u"^([+-]?)([0-9]*)(?:\\.([0-9]*))?$"_s);
    const QRegularExpressionMatch match = plain.match(text.trimmed());
    if (!match.hasMatch() || (match.captured(2).isEmpty() && match.captured(3).isEmpty()))
        return std::nullopt;
    const QString fraction = match.captured(3);
    // For "-12.50" the digits are 01250 and the scale 100, which gives 25/2 and, with the sign,
    // -25/2. The added zero keeps the digits readable when there are none before the point.
    const QString all = u'0' + match.captured(2) + fraction;
    mpz_class digits(all.toStdString(), 10);
    mpq_class value(digits, 1);
    mpz_class scale;
    mpz_ui_pow_ui(scale.get_mpz_t(), 10, static_cast<unsigned long>(fraction.size()));
    value /= scale;
    if (match.captured(1) == "-"_L1)
        value = -value;
    return value;
}

// A text that is no number sorts as zero, between the negative and the positive values.
mpq_class sortNumber(const QString &text)
{
    return numberOf(text).value_or(mpq_class(0));
}

QString fieldOf(int column)
{
    // The position in this list is the column's number; rebuild relies on the date being number 2.
    static const QString fields[] = {u"Anulado"_s, u"Documento"_s, u"Data_Documento"_s, u"Valor_Total"_s,
                                     u"Quantidade_Janelas"_s};
    // A column outside 0 to 4 falls to the nearest end instead of reading past the list.
    return fields[std::clamp(column, 0, 4)];
}
} // namespace

_QuoteHistoryDialogState::_QuoteHistoryDialogState(QuoteHistoryActions actions, QObject *parent)
    : QObject(parent), _actions(std::move(actions))
{}

// Has no busy check, because bill calls it from inside run, where busy is already set. In that
// case busy is cleared here first and once more by run. A failed load leaves the earlier rows in
// place.
QCoro::Task<> _QuoteHistoryDialogState::load()
{
    // The object can be destroyed while the coroutine waits; the guarded pointer then turns null
    // and no member may be touched.
    QPointer<_QuoteHistoryDialogState> self(this);
    busy = true;
    error.reset();
    Q_EMIT changed();
    try {
        // A missing callback is reported like a lost connection, through the handler below.
        if (!_actions.loadRows)
            throw VelmoraException::connection();
        auto loading = _actions.loadRows();
        VelmoraRows loaded = co_await std::move(loading);
        if (!self)
            co_return;
        self->rows = std::move(loaded);
        // Keeps the current page if the number of shown rows is the same as before.
        self->rebuild(false);
    } catch (...) {
        if (!self)
            co_return;
        self->error = VelmoraErrorText::forDisplay(std::current_exception());
    }
    self->busy = false;
    Q_EMIT self->changed();
}

// Wraps an action with the busy flag and turns what it throws into the error text, so the actions
// need no handler of their own.
QCoro::Task<> _QuoteHistoryDialogState::run(std::function<QCoro::Task<>()> action)
{
    // An action started during another one is dropped, not queued.
    if (busy)
        co_return;
    QPointer<_QuoteHistoryDialogState> self(this);
    busy = true;
    error.reset();
    Q_EMIT changed();
    try {
        // The closure is a parameter and so lives in this coroutine's frame; the coroutine it
        // starts can use its captures until it is done.
        auto running = action();
        co_await std::move(running);
    } catch (...) {
        if (self)
            self->error = VelmoraErrorText::forDisplay(std::current_exception());
    }
    if (!self)
        co_return;
    self->busy = false;
    Q_EMIT self->changed();
}

// Reads the full quote and hands it on with its row. The row is taken by value because the list
// may be replaced during the waits.
QCoro::Task<> _QuoteHistoryDialogState::choose(VelmoraRow row, bool copy)
{
    QPointer<_QuoteHistoryDialogState> self(this);
    auto choosing = run([self, row, copy]() -> QCoro::Task<> {
        const QString documento = row.value(u"Documento").trimmed();
        // Thrown inside run, so it ends up as the displayed error.
        if (documento.isEmpty())
            throw VelmoraException(u"Orçamento inválido."_s, QString(VelmoraErrorCode::ServiceError));
        // With a callback missing the action ends without an error.
        if (!self || !self->_actions.readQuote || !self->_actions.openQuote)
            co_return;
        auto reading = self->_actions.readQuote(documento);
        QJsonObject data = co_await std::move(reading);
        if (!self)
            co_return;
        auto opening = self->_actions.openQuote(QuoteHistoryChoice{row, std::move(data), copy});
        co_await std::move(opening);
    });
    co_await std::move(choosing);
}

QCoro::Task<> _QuoteHistoryDialogState::bill(VelmoraRow row)
{
    QPointer<_QuoteHistoryDialogState> self(this);
    auto billing = run([self, row]() -> QCoro::Task<> {
        if (!self || !self->_actions.createInvoice)
            co_return;
        auto creating = self->_actions.createInvoice(row);
        co_await std::move(creating);
        if (!self)
            co_return;
        // The invoice may have changed the row's state, so the list is fetched anew. A failure in
        // here sets the error itself and does not reach run's handler.
        auto reloading = self->load();
        co_await std::move(reloading);
    });
    co_await std::move(billing);
}

void _QuoteHistoryDialogState::setFilter(const QString &text)
{
    filter = text;
    rebuild(true);
    Q_EMIT changed();
}

// The same column again turns the direction round; a new column starts ascending.
void _QuoteHistoryDialogState::sortBy(int column)
{
    if (column == sortColumn) {
        ascending = !ascending;
    } else {
        sortColumn = column;
        ascending = true;
    }
    rebuild(true);
    Q_EMIT changed();
}

void _QuoteHistoryDialogState::setPage(int index)
{
    // pageCount is at least 1, so the upper bound is never negative.
    page = std::clamp(index, 0, pageCount() - 1);
    Q_EMIT changed();
}

// Filters, sorts and puts the page in range, without signalling: each caller emits changed itself
// once its own state is complete.
void _QuoteHistoryDialogState::rebuild(bool firstPage)
{
    const qsizetype before = _shown.size();
    const QString needle = filter.toLower();
    VelmoraRows kept;
    for (const VelmoraRow &row : std::as_const(rows)) {
        if (!needle.isEmpty()) {
            QStringList parts;
            const auto add = [&parts](const QString &text) {
                if (!text.isEmpty())
                    parts.append(text);
            };
            add(row.value(u"Tipo_Documento"));
            // One of the two fields is enough; with no series the part reads "/12".
            if (row.contains(u"Serie") || row.contains(u"Numero_Documento"))
                parts.append(row.value(u"Serie") + u'/' + row.value(u"Numero_Documento"));
            add(row.value(u"Documento"));
            add(row.value(u"Observacoes"));
            add(row.value(u"Estado"));
            // Searches the translated text that is displayed, not the server's code.
            add(communication(row));
            // The parts are joined by blanks, so a search can run across two neighbouring ones.
            if (!parts.join(u' ').toLower().contains(needle))
                continue;
        }
        kept.append(row);
    }
    const QString field = fieldOf(sortColumn);
    // The date column is compared as raw text; the others, the document included, are compared as
    // numbers.
    const bool asText = sortColumn == 2;
    const bool up = ascending;
    // Rows that compare equal keep the server's order in both directions, since the strict
    // comparison is false for them either way.
    std::stable_sort(kept.begin(), kept.end(), [&field, asText, up](const VelmoraRow &a, const VelmoraRow &b) {
        int order = 0;
        if (asText) {
            order = a.value(field).compare(b.value(field));
        } else {
            const mpq_class x = sortNumber(a.value(field));
            const mpq_class y = sortNumber(b.value(field));
            order = cmp(x, y);
        }
        return up ? order < 0 : order > 0;
    });
    _shown = std::move(kept);
    // A changed count means the old page may now hold other rows, so the list starts over.
    if (firstPage || _shown.size() != before)
        page = 0;
    page = std::clamp(page, 0, pageCount() - 1);
}

int _QuoteHistoryDialogState::pageSize() const
{
    // At least 1 even for an empty list, since pageCount divides by it.
    return int(std::clamp<qsizetype>(_shown.size(), 1, pageLimit));
}

int _QuoteHistoryDialogState::pageCount() const
{
    // Rounds up: were the limit 50, 120 rows would give (120 + 49) / 50 = 3 pages. An empty list
    // still has one page.
    return std::max(1, int((_shown.size() + pageSize() - 1) / pageSize()));
}

VelmoraRows _QuoteHistoryDialogState::pageRows() const
{
    // The last page is simply shorter, as mid stops at the end of the list.
    return _shown.mid(qsizetype(page) * pageSize(), pageSize());
}

bool _QuoteHistoryDialogState::flag(const VelmoraRow &row, const QString &field)
{
    const QString text = row.value(field).toLower();
    return text == "1"_L1 || text == "true"_L1;
}

QString _QuoteHistoryDialogState::communication(const VelmoraRow &row)
{
    const QString state = row.value(u"Comunicacao_Estado");
    if (state.isEmpty())
        return vlTr(u"Não comunicado"_s);
    // Lower case serves the comparison only; an unknown state goes to the translation as the
    // server wrote it.
    const QString key = state.toLower();
    QString text;
    if (key == "sent"_L1)
        text = vlTr(u"Comunicado"_s);
    else if (key == "pending"_L1)
        text = vlTr(u"Em fila"_s);
    else if (key == "processing"_L1 || key == "sending"_L1)
        text = vlTr(u"Em envio"_s);
    else if (key == "failed"_L1 || key == "error"_L1)
        text = vlTr(u"Falhou"_s);
    else if (key == "canceled"_L1 || key == "cancelled"_L1)
        text = vlTr(u"Cancelado"_s);
    else
        text = vlTr(state);
    const QString company = row.value(u"Comunicacao_Empresa");
    return company.isEmpty() ? text : text + u" · "_s + company;
}

QString _QuoteHistoryDialogState::quoteNumber(const VelmoraRow &row)
{
    const QString numero = row.value(u"Numero_Documento");
    // Without a number the document's own key stands after the slash.
    return row.value(u"Tipo_Documento") + u' ' + row.value(u"Serie") + u'/' +
           (numero.isEmpty() ? row.value(u"Documento") : numero);
}

QString _QuoteHistoryDialogState::dateText(const VelmoraRow &row)
{
    const auto moment = debtParseDate(row.value(u"Data_Documento"));
    // A date that cannot be read shows the dash instead of failing the row.
    if (!moment)
        return noValue;
    return PosLocaleController::effectiveLocale().toString(moment->date(), QLocale::ShortFormat);
}

QString _QuoteHistoryDialogState::valueText(const VelmoraRow &row)
{
    // A credit keeps its sign: shown without it, it would read as a debit.
    const auto value = numberOf(row.value(u"Valor_Total"));
    // The currency follows in both cases, so an unreadable value in EUR reads "— EUR".
    return (value ? vlFormatDecimal(*value, 2) : noValue) + u' ' + row.value(u"Moeda");
}

QString _QuoteHistoryDialogState::windowsText(const VelmoraRow &row)
{
    const auto value = numberOf(row.value(u"Quantidade_Janelas"));
    if (!value)
        return noValue;
    mpq_class whole = *value;
    // The test for a denominator of 1 holds only in lowest terms: "4.00" is 400/100, thus 4/1, and
    // shows no decimals, while "2.5" is 5/2 and shows three.
    whole.canonicalize();
    return vlFormatDecimal(*value, whole.get_den() == 1 ? 0 : 3);
}

QString _QuoteHistoryDialogState::billingText(const VelmoraRow &row)
{
    if (!flag(row, u"Facturado"_s))
        return u"Passar a fatura"_s;
    // The second flag is looked at only for a quote already billed, and separates a finished
    // invoice from an open one.
    return flag(row, u"Facturacao_Fechada"_s) ? u"Faturado"_s : u"Em faturação"_s;
}

// A cancelled quote cannot be billed, nor one billed already, even if its invoice is still open.
bool _QuoteHistoryDialogState::canBill(const VelmoraRow &row)
{
    return !flag(row, u"Anulado"_s) && !flag(row, u"Facturado"_s);
}
